#pragma once
// The rows the collector builds are the store's own records.
#include "store/writers.hpp"

namespace collector {

using store::PingSample;
using store::RouterMetricsRow;
using store::RouterSnapshotRow;
using store::TelemetrySample;

}  // namespace collector

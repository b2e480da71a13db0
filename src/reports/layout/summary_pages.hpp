#pragma once
// The report's opening pages: the cover, the assessment and the summary tiles.
#include "reports/layout/document.hpp"

namespace reports::layout {

void cover(Doc& d);
void assessment_page(Doc& d);
void summary_page(Doc& d);

}  // namespace reports::layout

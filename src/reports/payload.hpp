/*
 * Defines the records of the report payload and lets generic code walk their fields. Each field
 * list is a macro that takes another macro F and applies it to every type and name;
 * QUILM_REPORT_RECORD expands the list four times, for the members, the two visitors and the field
 * count. The reader uses those visitors to match keys, fill members and number the fields. Records
 * are plain values that own their strings and lists, and a record must be declared before another
 * one uses it as a field type. The functions at the end turn JSON into a record or a failure
 * sentence.
 */
#pragma once
// The report content the interface sends with generate_pdf_report, read strictly: every
// record accepts its object form (camelCase keys) or its array form (values in field order),
// and the first value of the wrong shape refuses the whole payload with one sentence.
//
// Each record is declared once as a field list; the struct, the reader and the conversion to
// the typesetting inputs are generated from that list so their orders can never drift apart.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.hpp"

namespace reports {

using Text = std::string;
using OptText = std::optional<std::string>;
using TextList = std::vector<std::string>;

// The braces give every member a defined start value: false, 0, an empty string, an empty list or
// no value. An optional field whose key is absent keeps that start value. The type is a single
// macro argument, so a type with a comma in it, such as a map of two types, would be split by the
// preprocessor and needs an alias first.
#define QUILM_REPORT_MEMBER(type, name) type name{};
// The member's own name, turned into a string, is the JSON key, so renaming a member changes the
// accepted input. r and v are the parameter names of visit_fields and must match them. The calls
// run in list order, which lets a visitor find a field's position by counting calls. Through the
// non-const overload the visitor gets a reference it can write to, and the reader fills the record
// in place that way.
#define QUILM_REPORT_VISIT(type, name) v(#name, r.name);
// Ignores both arguments and adds one per field after the leading 0, so a list of two fields
// becomes 0 +1 +1, which is 2. The reader sizes its set of seen fields with this count and demands
// exactly that many values in the array form.
#define QUILM_REPORT_COUNT(type, name) +1

// Declares a record type, its name for failure sentences and its field visitor.
#define QUILM_REPORT_RECORD(Name, FIELDS)                                         \
    struct Name {                                                                 \
        FIELDS(QUILM_REPORT_MEMBER)                                               \
        bool operator==(const Name&) const = default;                             \
    };                                                                            \
    template <class V>                                                            \
    void visit_fields(Name& r, V&& v) { FIELDS(QUILM_REPORT_VISIT) }              \
    template <class V>                                                            \
    void visit_fields(const Name& r, V&& v) { FIELDS(QUILM_REPORT_VISIT) }        \
    constexpr std::string_view record_name(const Name*) { return #Name; }        \
    constexpr std::size_t record_field_count(const Name*) { return 0 FIELDS(QUILM_REPORT_COUNT); }

// A small list that shows the whole pattern. It yields a struct with label and pass, visitors that
// call v("label", r.label) and then v("pass", r.pass), the name "CoverVerdict" and a count of 2.
// Both {"label": "OK", "pass": true} and ["OK", true] fill it. Because the array form goes by
// position, inserting or swapping fields in any list changes what an array means, while the object
// form is unaffected by order. The pointer parameters of record_name and record_field_count only
// select the overload and are not read.
#define QUILM_COVER_VERDICT(F) F(Text, label) F(bool, pass)
QUILM_REPORT_RECORD(CoverVerdict, QUILM_COVER_VERDICT)

#define QUILM_PREPARED_FIELD(F) F(Text, primary) F(OptText, secondary)
QUILM_REPORT_RECORD(PreparedField, QUILM_PREPARED_FIELD)

#define QUILM_ASSESS_ROW(F) \
    F(Text, label) F(Text, note) F(Text, measured) F(Text, range) F(Text, result) F(Text, resultClass)
QUILM_REPORT_RECORD(AssessRow, QUILM_ASSESS_ROW)

#define QUILM_ASSESSMENT(F)                                                                   \
    F(Text, verdict) F(Text, verdictTitle) F(Text, verdictDetail) F(OptText, reportedIssue) \
    F(OptText, findings) F(std::vector<AssessRow>, rows) F(Text, note) F(Text, honesty)
QUILM_REPORT_RECORD(Assessment, QUILM_ASSESSMENT)

#define QUILM_SUMMARY_TILE(F) F(Text, label) F(Text, value) F(Text, unit) F(Text, meta) F(Text, color)
QUILM_REPORT_RECORD(SummaryTile, QUILM_SUMMARY_TILE)

#define QUILM_ALIGNMENT(F)                                                                  \
    F(Text, azActual) F(Text, azIntended) F(Text, azDeltaText) F(Text, azDeltaClass)        \
    F(Text, elActual) F(Text, elIntended) F(Text, elDeltaText) F(Text, elDeltaClass)        \
    F(Text, tilt) F(Text, state)
QUILM_REPORT_RECORD(Alignment, QUILM_ALIGNMENT)

#define QUILM_OBSTRUCTION(F)                                                                   \
    F(Text, headlinePct) F(Text, verdictWord) F(Text, verdictSub) F(Text, observationTime)     \
    F(Text, timeObstructed) F(Text, patchesValid) F(TextList, coverage) F(Text, snr)           \
    F(Text, snrState) F(Text, honestyNote) F(Alignment, alignment) F(OptText, gpsNote)           \
    F(OptText, verdictClass)
QUILM_REPORT_RECORD(Obstruction, QUILM_OBSTRUCTION)

#define QUILM_DIAG_PING_ROW(F) F(Text, label) F(Text, device) F(Text, router) F(Text, delta)
QUILM_REPORT_RECORD(DiagPingRow, QUILM_DIAG_PING_ROW)

#define QUILM_DIAG_PING(F) \
    F(Text, title) F(Text, meta) F(Text, verdictText) F(Text, verdictClass) F(std::vector<DiagPingRow>, rows)
QUILM_REPORT_RECORD(DiagPing, QUILM_DIAG_PING)

#define QUILM_DIAG_LINE(F) F(Text, label) F(Text, value)
QUILM_REPORT_RECORD(DiagLine, QUILM_DIAG_LINE)

#define QUILM_DIAGNOSTICS(F) F(std::vector<DiagPing>, pings) F(std::vector<DiagLine>, lines)
QUILM_REPORT_RECORD(Diagnostics, QUILM_DIAGNOSTICS)

#define QUILM_PING_REGION(F) F(Text, region) F(Text, avg) F(Text, best) F(Text, reachable)
QUILM_REPORT_RECORD(PingRegion, QUILM_PING_REGION)

#define QUILM_EQUIP_ROW(F) F(Text, label) F(Text, value) F(bool, muted)
QUILM_REPORT_RECORD(EquipRow, QUILM_EQUIP_ROW)

#define QUILM_EQUIP_CARD(F) F(Text, title) F(std::optional<EquipRow>, serial) F(std::vector<EquipRow>, rows)
QUILM_REPORT_RECORD(EquipCard, QUILM_EQUIP_CARD)

#define QUILM_GPS_SUMMARY(F)                                                                  \
    F(Text, startPosition) F(OptText, endPosition) F(OptText, distance) F(Text, gpsPoints)   \
    F(OptText, altitudeRange)
QUILM_REPORT_RECORD(GpsSummary, QUILM_GPS_SUMMARY)

#define QUILM_EVENT_ENTRY(F) F(Text, time) F(Text, eventType) F(Text, label) F(Text, details) F(Text, location)
QUILM_REPORT_RECORD(EventEntry, QUILM_EVENT_ENTRY)

#define QUILM_SPEED_TEST_ENTRY(F) \
    F(std::uint32_t, number) F(Text, time) F(Text, download) F(Text, upload) F(Text, latency)
QUILM_REPORT_RECORD(SpeedTestEntry, QUILM_SPEED_TEST_ENTRY)

#define QUILM_METHOD_PARA(F) F(Text, term) F(Text, body)
QUILM_REPORT_RECORD(MethodPara, QUILM_METHOD_PARA)

#define QUILM_SUMMARY(F)                                                                     \
    F(bool, hasTests) F(Text, noTestsLine) F(Text, capabilityLabel) F(Text, experienceLabel) \
    F(Text, equipmentLabel) F(std::vector<SummaryTile>, capability)                          \
    F(std::vector<SummaryTile>, experience) F(std::vector<SummaryTile>, equipment)
QUILM_REPORT_RECORD(Summary, QUILM_SUMMARY)

#define QUILM_METHODOLOGY(F) \
    F(Text, section) F(std::vector<MethodPara>, paragraphs) F(Text, productLine) F(Text, referenceLine)
QUILM_REPORT_RECORD(Methodology, QUILM_METHODOLOGY)

#define QUILM_EQUIPMENT(F) \
    F(std::optional<EquipCard>, dish) F(std::optional<EquipCard>, router) F(EquipCard, power) \
    F(std::optional<EquipCard>, weather)
QUILM_REPORT_RECORD(Equipment, QUILM_EQUIPMENT)

#define QUILM_REPORT_LABELS(F)                                                                       \
    F(Text, sessionReport) F(Text, durationLabel) F(Text, generatedBy) F(Text, generatedLabel)         \
    F(Text, preparedByLabel) F(Text, preparedForLabel) F(Text, reportRefLabel) F(Text, pageWord)       \
    F(Text, ofWord) F(Text, assessment) F(Text, assessCriterion) F(Text, assessMeasured)               \
    F(Text, assessRange) F(Text, assessResult) F(Text, assessReportedIssue) F(Text, assessFindings)    \
    F(Text, obsSection) F(Text, obsFovCaption) F(Text, obsObservationTime) F(Text, obsTimeObstructed)  \
    F(Text, obsPatchesMeasured) F(Text, obsMapCoverage) F(Text, obsSignalQuality)                      \
    F(Text, obsSnrStateLabel) F(Text, obsAlignment) F(Text, obsMeasure) F(Text, obsActual)             \
    F(Text, obsIntended) F(Text, obsDelta) F(Text, obsAzimuth) F(Text, obsElevation) F(Text, obsTilt)  \
    F(Text, obsAttitudeState) F(Text, obsAlignmentNote) F(Text, diagSection) F(Text, diagIntro)        \
    F(Text, diagColDevice) F(Text, diagColRouter) F(Text, diagColDelta) F(Text, diagPingNote)          \
    F(Text, executiveSummary) F(Text, performanceCharts) F(Text, latency) F(Text, powerConsumption)    \
    F(Text, packetLoss) F(Text, chartNotAvailable) F(Text, equipmentEnvironment) F(Text, gpsLocation)  \
    F(Text, locationLabel) F(Text, startPosition) F(Text, endPosition) F(Text, distance)               \
    F(Text, gpsPoints) F(Text, altitudeRange) F(Text, routeMap) F(Text, routeQualityLatency)           \
    F(Text, noData) F(Text, eventsMarkers) F(Text, headerTime) F(Text, headerType)                     \
    F(Text, headerDetails) F(Text, headerLocation) F(Text, noEvents) F(Text, speedTestResults)         \
    F(Text, headerDownload) F(Text, headerUpload) F(Text, headerLatency) F(Text, avgDownload)          \
    F(Text, avgUpload) F(Text, avgLatency) F(Text, speedTestAverage) F(Text, networkDiagnostics)       \
    F(Text, headerRegion) F(Text, headerAvg) F(Text, headerBest) F(Text, headerReachable)
QUILM_REPORT_RECORD(ReportLabels, QUILM_REPORT_LABELS)

#define QUILM_REPORT_PAYLOAD(F)                                                                     \
    F(ReportLabels, labels) F(Text, sessionName) F(Text, dateRange) F(Text, duration)                 \
    F(OptText, location) F(Text, generatedDate) F(Text, reportTypeLabel)                              \
    F(std::optional<CoverVerdict>, coverVerdict) F(Text, durationCompact)                             \
    F(std::optional<PreparedField>, preparedBy) F(std::optional<PreparedField>, preparedFor)          \
    F(Text, reportRef) F(Equipment, equipment) F(std::optional<Assessment>, assessment)               \
    F(Summary, summary) F(std::optional<Obstruction>, obstruction)                                    \
    F(std::optional<Diagnostics>, diagnostics) F(Methodology, methodology)                            \
    F(std::optional<GpsSummary>, gpsSummary) F(std::vector<EventEntry>, events)                       \
    F(std::vector<SpeedTestEntry>, speedTests) F(OptText, speedAvgDownload) F(OptText, speedAvgUpload) \
    F(OptText, speedAvgLatency) F(std::vector<PingRegion>, pingRegions) F(OptText, pingSummary)       \
    F(bool, hasGps) F(bool, hasSpeedTests) F(bool, hasPing) F(bool, hasChartLatency)                  \
    F(bool, hasChartDropRate) F(bool, hasChartPower) F(bool, hasRouteMap) F(bool, hasObstructionFov)
QUILM_REPORT_RECORD(ReportPayload, QUILM_REPORT_PAYLOAD)

// The pictures of a report, each a PNG data URI (or bare Base64) as the interface sent it.
#define QUILM_REPORT_IMAGES(F) \
    F(OptText, chartLatency) F(OptText, chartDropRate) F(OptText, chartPower) F(OptText, routeMap) \
    F(OptText, obstructionFov)
QUILM_REPORT_RECORD(ReportImages, QUILM_REPORT_IMAGES)

// Readers: the record, or the one sentence of the first value that failed (no path).
Result<ReportPayload> deserialize_report_payload(const nlohmann::json& value);
// No label is optional, so the object form must hold every key. If several are absent, the
// sentence names the first in field order, for example "missing field `sessionReport`". Keys that
// match no field are ignored.
Result<ReportLabels> deserialize_report_labels(const nlohmann::json& value);
// noTestsLine is required even when hasTests is true, since the reader does not relate fields to
// each other. The three tile lists may be empty but not null: a null list fails with "invalid
// type: null, expected a sequence".
Result<Summary> deserialize_summary(const nlohmann::json& value);
// Each record picks its form by itself, so the two can be mixed: an object whose paragraphs are
// given as [["term", "body"]] is accepted, and so is an array holding paragraph objects.
Result<Methodology> deserialize_methodology(const nlohmann::json& value);
// Only power is required. In the object form the other three cards may be null or left out, but
// the array form has no way to skip a place: a power card alone is written [null, null, card,
// null].
Result<Equipment> deserialize_equipment(const nlohmann::json& value);
// All five pictures are optional, so an empty object gives a record without pictures, while an
// empty array is refused because its length is not 5. The strings are only checked to be strings
// here; nothing is decoded, so a malformed picture passes this step.
Result<ReportImages> deserialize_report_images(const nlohmann::json& value);

}  // namespace reports

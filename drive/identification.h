#pragma once
// Identification: learns which register layout the drive speaks by reading
// the identification word of layout 1 (input 17) and, when that fails, of
// layout 0 (input 15); decodes the word, fills the register map for the
// layout, reads the software version and, in layout 0, the gear ratio. Its
// success is the tool's only proof that the drive answers.
//
// A wrong identification turns every later write into a write to another
// register, so an answer that may be a late reply to an earlier request is
// never taken on trust:
//  - when the layout-1 read got no whole reply in time (nothing, or part of
//    one), the line is let quiet for as long as its reply can still come
//    (modbus::awaitLateReply) before the layout-0 read is sent, so that a
//    late reply is not taken for that one's answer;
//  - when the layout was chosen after a read that failed (every layout-0
//    drive, or a drive lost before), the identification word is read once
//    more at the end, and the identification counts only when both agree;
//  - when they do not agree, or when the layout-1 read got no answer but the
//    drive showed it is there (it answered or refused a later read, bytes came
//    for one too late, or a late reply came while the line was let quiet),
//    everything is tried again from the start, once.
// A layout-1 drive that answers in time is read exactly as before: the word,
// then the software version.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "drive/drive_link.h"
#include "drive/identity.h"

namespace selvane::drive {

// What identification shows on the way; the window implements it, headless
// callers may leave it empty.
class IdentifyObserver {
public:
    virtual ~IdentifyObserver() = default;
    // The gear ratio as the gear-ratio field shows it (" - - - " on failure).
    // Called while identification holds the link: it must only show the text,
    // never let the interface process its events.
    virtual void showGearRatio(const std::string&) {}
    // Called once the identification word was decoded and the register map
    // holds the new layout, after identification has given the link back:
    // the window adapts its pages to the drive (which may process events).
    virtual void profileApplied() {}
};

// One step of an identification, as the trace keeps it.
struct IdentifyStep {
    enum class Kind : uint8_t {
        layout1Word,   // input 17
        layout0Word,   // input 15
        swVersion,     // the layout's software version register
        gearRatio,     // holding 24, layout 0
        wordAgain,     // the identification word once more, at the end
        lateReply,     // the line let quiet; value: the bytes thrown away
        startedAgain,  // everything tried again from the start
    };
    Kind kind = Kind::layout1Word;
    uint8_t function = 4;
    uint16_t reg = 0;
    int32_t result = 0;
    std::optional<uint8_t> exception;  // the drive refused the read with this code
    int32_t replyBytes = 0;            // how many reply bytes the failed read got
    uint32_t value = 0;                // the value read; lateReply: bytes thrown away
};

// What an identification did, in order.
struct IdentifyTrace {
    std::vector<IdentifyStep> steps;
};

// Learns the drive's layout, model and versions. Every read happens under the
// link, held from the first read to the last; the pages are adapted
// (profileApplied) only after it is given back. Results: 0 identified;
// portNotOpen (after resetting the identity); linkUnavailable when the link
// cannot be taken (nothing changed); gearRatioUnknown when a layout-0 drive
// answered but reports a gear ratio its model does not have (a layout-1
// drive with a gear code its model does not list is identified, with the
// gear ratio unknown); identityUnconfirmed when the
// identification word did not read the same twice in both tries; otherwise
// the failing transaction's result. Every failure but linkUnavailable leaves
// the register map absent. With a trace, every step is noted there.
Result identifyDrive(DriveLink& link, DeviceIdentity& id, IdentifyObserver& observer,
                     IdentifyTrace* trace = nullptr);

// What a failed identification tried and how each step ended, in words:
// "the layout-1 identification read (input 17) got no answer, then the
// layout-0 identification read (input 15) was refused with exception 2
// (illegal data address: the drive has no such register)".
std::string describeIdentification(const IdentifyTrace& trace);

struct InfoLabels {
    std::string model;      // "Model       : "
    std::string gearRatio;  // "Gear ratio  : "
    std::string interface;  // "Interface   : "
};

struct InfoText {
    std::string modelLine;  // the first line, shown at the top of the window
    std::string text;       // the whole information block
};

// The model line and the information block, lines separated by '\n'.
InfoText buildInfoText(const DeviceIdentity& id, const InfoLabels& labels);

}  // namespace selvane::drive

#include "drive/identification.h"

#include <cstdio>

#include "drive/results.h"
#include "modbus/result_text.h"
#include "modbus/transaction.h"

namespace selvane::drive {
namespace {

using Kind = IdentifyStep::Kind;

// What every identification resets before it reads: a failed one never
// leaves the model or interface of the drive before.
void resetIdentity(DeviceIdentity& id) {
    id.swVersionWord = 0xFFFF;
    id.idWord = 0xFFFF;
    id.interfaceCode = -1;
    id.powerIndex = 0;
    id.modelIndex = -1;
}

// The reads of one identification under the link it holds, each noted in the
// trace with what came back.
class Reader {
public:
    Reader(DriveLink& link, const serial::LinkGuard& held, IdentifyTrace& trace)
        : link_(link), held_(held), trace_(trace) {}

    // A read at a fixed address.
    Result read(Kind kind, uint8_t function, uint16_t reg, int32_t& value) {
        const int32_t result = link_.readAt(held_, function, reg, 1, value);
        return noted(kind, function, reg, result, value);
    }
    // A named register, at its address in the map.
    Result read(Kind kind, Reg r, int32_t& value) {
        const uint8_t function = registerDefinition(r).kind == RegisterKind::Holding ? 3 : 4;
        const uint16_t reg = link_.map[r].start;
        const int32_t result = link_.read(held_, r, value);
        return noted(kind, function, reg, result, value);
    }
    // Lets the line be quiet for as long as a late reply to the last request
    // can still come; the bytes thrown away meanwhile.
    uint32_t awaitLateReply() {
        const uint32_t bytes =
            modbus::awaitLateReply(link_.serial(), serial::SerialLink::activePort);
        IdentifyStep s;
        s.kind = Kind::lateReply;
        s.value = bytes;
        trace_.steps.push_back(s);
        return bytes;
    }
    void note(Kind kind) {
        IdentifyStep s;
        s.kind = kind;
        trace_.steps.push_back(s);
    }
    // The last read went out whole but no whole reply came for it (nothing,
    // or fewer bytes than a reply has), and it was not refused: its reply
    // may still be on its way. A whole frame, right or garbled, was the
    // drive's answer in time.
    bool lastUnanswered() const {
        using namespace modbus::amount;
        const IdentifyStep& s = trace_.steps.back();
        return s.result > 0 && (s.result & replyPhase) != 0 && (s.result & shortCount) != 0 &&
               !s.exception;
    }
    // Whether any step from `from` on shows the drive there: a read answered
    // or refused, bytes that came for a read too late or garbled, or a late
    // reply that came while the line was let quiet.
    bool driveShownSince(std::size_t from) const {
        for (std::size_t i = from; i < trace_.steps.size(); ++i) {
            const IdentifyStep& s = trace_.steps[i];
            const bool shown = s.kind == Kind::lateReply
                                   ? s.value > 0
                                   : s.result == 0 || s.exception || s.replyBytes > 0;
            if (shown) return true;
        }
        return false;
    }
    std::size_t stepCount() const { return trace_.steps.size(); }

private:
    Result noted(Kind kind, uint8_t function, uint16_t reg, int32_t result, int32_t value) {
        IdentifyStep s;
        s.kind = kind;
        s.function = function;
        s.reg = reg;
        s.result = result;
        if (result == 0) {
            s.value = static_cast<uint32_t>(value);
        } else if (result > 0) {
            const serial::PortRecord& r = link_.serial().active();
            s.exception = modbus::resultDetail(r).exceptionCode;
            s.replyBytes = r.replyLength;
        }
        trace_.steps.push_back(s);
        return result;
    }

    DriveLink& link_;
    const serial::LinkGuard& held_;
    IdentifyTrace& trace_;
};

// Reads the software version with the new layout's map.
Result readSwVersion(Reader& rd, DeviceIdentity& id) {
    int32_t version = 0;
    const int32_t result = rd.read(Kind::swVersion, Reg::swVersion, version);
    if (result == 0) {
        id.swVersionWord = static_cast<uint16_t>(version);
        id.swVersionText = versionText(id.swVersionWord);
    }
    return result;
}

// Layout 0 only: reads the gear ratio and finds it in the model's list
// (gearRatioUnknown and gear index -1 when it is not there).
Result readGearRatio(Reader& rd, DeviceIdentity& id, IdentifyObserver& observer) {
    int32_t ratio = 0;
    const int32_t result = rd.read(Kind::gearRatio, Reg::gearRatio, ratio);
    if (result != 0) {
        observer.showGearRatio(" - - - ");
        return result;
    }
    id.gearRatio = ratio & 0xFFFF;
    bool inList = false;
    id.gearIndex = gearIndexOf(id.modelIndex, id.gearRatio, inList);
    observer.showGearRatio(std::to_string(id.gearRatio));
    // A ratio this model does not have: not a drive we know.
    return inList ? 0 : gearRatioUnknown;
}

struct Attempt {
    int32_t result = 0;
    bool decoded = false;            // a word was decoded and the map filled
    bool layout1Unanswered = false;  // the layout-1 read got no whole reply in time
    bool driveShown = false;         // yet the drive showed it is there
    bool unconfirmed = false;        // the word did not read the same twice
};

// One try of the whole sequence. inDoubt: a reply may be on its way from an
// earlier request, so whatever is decided is read again at the end.
Attempt attempt(Reader& rd, DriveLink& link, DeviceIdentity& id, IdentifyObserver& observer,
                bool inDoubt) {
    Attempt a;
    const std::size_t from = rd.stepCount();
    resetIdentity(id);
    int32_t word = 0;
    uint16_t idRegister = profile1IdRegister;
    int32_t result = rd.read(Kind::layout1Word, 4, profile1IdRegister, word);
    if (result == 0) {
        id.deviceProfile = 1;
        decodeProfile1Word(static_cast<uint16_t>(word), id);
        observer.showGearRatio(gearRatioText(id));
        link.map.fill(1);
        a.decoded = true;
        // A gear code the model does not list leaves the gear ratio unknown:
        // the drive is connected all the same, and the entries that need the
        // ratio refuse their values.
        result = readSwVersion(rd, id);
    } else {
        // No layout-1 identification word: a layout-0 drive, or none at all,
        // or a reply that is late. A drive that refused the read, or whose
        // reply came whole but garbled, has answered it; otherwise its reply
        // may still come, and must not be taken for the answer to the next
        // read.
        inDoubt = true;
        a.layout1Unanswered = rd.lastUnanswered();
        if (a.layout1Unanswered) (void)rd.awaitLateReply();  // noted in the trace
        id.deviceProfile = 0;
        idRegister = profile0IdRegister;
        result = rd.read(Kind::layout0Word, 4, profile0IdRegister, word);
        if (result == 0) {
            decodeProfile0Word(static_cast<uint16_t>(word), id);
            link.map.fill(0);
            a.decoded = true;
            result = readSwVersion(rd, id);
            if (result == 0) result = readGearRatio(rd, id, observer);
        }
    }
    if (a.decoded && inDoubt && (result == 0 || result == gearRatioUnknown)) {
        int32_t again = 0;
        if (rd.read(Kind::wordAgain, 4, idRegister, again) != 0 || again != word) {
            a.unconfirmed = true;
            result = identityUnconfirmed;
        }
    }
    a.driveShown = rd.driveShownSince(from);
    a.result = result;
    return a;
}

std::string hexWord(uint32_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(value & 0xFFFF));
    return text;
}

std::string stepName(const IdentifyStep& s) {
    const std::string where = (s.function == 3 ? "holding " : "input ") + std::to_string(s.reg);
    switch (s.kind) {
        case Kind::layout1Word: return "the layout-1 identification read (" + where + ")";
        case Kind::layout0Word: return "the layout-0 identification read (" + where + ")";
        case Kind::swVersion: return "the software version read (" + where + ")";
        case Kind::gearRatio: return "the gear ratio read (" + where + ")";
        case Kind::wordAgain: return "the identification word read again (" + where + ")";
        case Kind::lateReply:
        case Kind::startedAgain: break;
    }
    return {};
}

// How a read ended; `chosenOn` is the word the layout was chosen on.
std::string outcome(const IdentifyStep& s, uint32_t chosenOn) {
    using namespace modbus::amount;
    if (s.result == 0) {
        if (s.kind == Kind::wordAgain && s.value != chosenOn)
            return "gave " + hexWord(s.value) + " where the first read gave " + hexWord(chosenOn);
        if (s.kind == Kind::gearRatio) return "answered " + std::to_string(s.value);
        return "answered " + hexWord(s.value);
    }
    if (s.exception)
        return "was refused with exception " + std::to_string(*s.exception) + " (" +
               modbus::exceptionName(*s.exception) + ")";
    if (s.replyBytes == 0 && s.result == shortCount + replyPhase + failed) return "got no answer";
    return "failed: " + modbus::describeResult(s.result);
}

}  // namespace

Result identifyDrive(DriveLink& link, DeviceIdentity& id, IdentifyObserver& observer,
                     IdentifyTrace* trace) {
    IdentifyTrace own;
    IdentifyTrace& t = trace != nullptr ? *trace : own;
    t.steps.clear();
    if (!link.portOpen()) {
        resetIdentity(id);
        link.map.clear();
        return portNotOpen;
    }
    serial::LinkGuard held = link.acquire();
    if (!held) return linkUnavailable;
    Reader rd(link, held, t);
    // A drive lost before may still send the reply to a request that failed:
    // whatever this identification decides is then read twice.
    const bool replyOutstanding = link.serial().active().replyOutstanding;
    Attempt a = attempt(rd, link, id, observer, replyOutstanding);
    const bool failedAlive =
        a.result != 0 && a.result != gearRatioUnknown && a.layout1Unanswered && a.driveShown;
    if (a.unconfirmed || failedAlive) {
        rd.note(Kind::startedAgain);
        a = attempt(rd, link, id, observer, true);
    }
    held.release();
    if (a.result != 0) link.map.clear();
    // A word that did not read the same twice names no drive.
    if (a.unconfirmed) resetIdentity(id);
    // The window adapts its pages only now: it processes events on the way,
    // and no event may be handled while this thread holds the link.
    if (a.decoded) observer.profileApplied();
    return a.result;
}

std::string describeIdentification(const IdentifyTrace& trace) {
    std::string text;
    std::string separator;
    uint32_t chosenOn = 0;
    for (const IdentifyStep& s : trace.steps) {
        std::string part;
        switch (s.kind) {
            case Kind::startedAgain:
                text += "; tried again from the start: ";
                separator.clear();
                continue;
            case Kind::lateReply:
                if (s.value == 0) continue;
                part = "a late reply came while the line was let quiet (" +
                       std::to_string(s.value) + " bytes, thrown away)";
                break;
            default:
                part = stepName(s) + " " + outcome(s, chosenOn);
                if ((s.kind == Kind::layout1Word || s.kind == Kind::layout0Word) && s.result == 0)
                    chosenOn = s.value;
                break;
        }
        text += separator + part;
        separator = ", then ";
    }
    return text;
}

InfoText buildInfoText(const DeviceIdentity& id, const InfoLabels& labels) {
    InfoText out;
    out.modelLine = labels.model + modelName(id.modelIndex, id.brakeVariant != 0);
    std::string& t = out.text;
    t = out.modelLine;
    if (id.modelIndex == 4) {
        t += powerText(id.powerIndex) + "\n\n";
    } else {
        t += "\n" + labels.gearRatio + gearRatioText(id);
    }
    t += "\n" + labels.interface + interfaceName(id.interfaceCode);
    t += "\nHW Version: " + id.hwVersionText + "\nSW Version: " + id.swVersionText;
    t += "\n\n\n\nInterf. Rev. V3.1.0.3";
    return out;
}

}  // namespace selvane::drive

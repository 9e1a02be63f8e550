#include "firmware/image.h"

#include <algorithm>

namespace selvane::firmware {
namespace {

bool isHeader(uint8_t first, uint8_t second) {
    return first == 'S' && (second == '0' || second == '3' || second == '7');
}

std::string hexByte(std::size_t byte) {
    static constexpr char digits[] = "0123456789ABCDEF";
    return std::string("0x") + digits[(byte >> 4) & 0xF] + digits[byte & 0xF];
}

}  // namespace

ImageScan scanImage(std::span<const uint8_t> image) {
    ImageScan scan;
    scan.fileSize = image.size();
    if (image.size() > maxImageBytes)
        scan.problems.push_back({ProblemKind::TooLarge, image.size()});

    const std::size_t size = image.size();
    std::size_t pos = 0;
    bool headerFound = false;
    bool strayFound = false;
    bool endFound = false;
    bool walkedToTheEnd = true;
    while (pos < size) {
        // A pair whose second byte lies past the end is no header.
        const bool header = pos + 1 < size && isHeader(image[pos], image[pos + 1]);
        if (!header) {
            const bool lone = pos + 1 >= size;
            if (!strayFound && (lone || image[pos] != '\r' || image[pos + 1] != '\n')) {
                // Only the first: after it the walk is out of step, and what
                // it finds further on says nothing about the file.
                strayFound = true;
                const std::size_t bytes = lone ? (0x10000u | image[pos])
                                               : (std::size_t{image[pos]} << 8 | image[pos + 1]);
                scan.problems.push_back({ProblemKind::StrayBytes, pos, bytes});
            }
            scan.skippedBytes += std::min<std::size_t>(2, size - pos);
            pos += 2;
            continue;
        }
        headerFound = true;
        // A record whose count byte or body is missing: the walk ends there.
        const bool cut = pos + 2 >= size || pos + 2 + image[pos + 2] >= size;
        if (cut) {
            scan.problems.push_back({ProblemKind::PastEnd, pos});
            walkedToTheEnd = false;
            break;
        }
        const std::size_t body = image[pos + 2];
        const ImageRecord record{pos, body + 3};
        if (endFound) scan.problems.push_back({ProblemKind::AfterEnd, pos});
        if (image[pos + 1] == '7') endFound = true;
        if (body > maxRecordBody) {
            scan.problems.push_back({ProblemKind::BodyTooLong, pos, body});
        } else {
            scan.records.push_back(record);
            scan.recordBytes += record.size;
        }
        // The upload steps over the record as the boot loader would take it,
        // whatever its length, so the rest of the file is scanned as it would be sent.
        pos = record.lastByte() + 1;
    }
    if (!headerFound) {
        // Not a firmware image at all: that says it better than its first pair.
        std::erase_if(scan.problems,
                      [](const ImageProblem& p) { return p.kind == ProblemKind::StrayBytes; });
        scan.problems.push_back({ProblemKind::NoRecord, 0});
    } else if (!endFound && walkedToTheEnd) {
        scan.problems.push_back({ProblemKind::NoEndRecord, size});
    }
    return scan;
}

std::string describeProblem(const ImageProblem& p) {
    const std::string at = "Record at byte " + std::to_string(p.offset);
    switch (p.kind) {
        case ProblemKind::TooLarge:
            return "Image too large: " + std::to_string(p.offset) + " bytes, at most " +
                   std::to_string(maxImageBytes);
        case ProblemKind::BodyTooLong:
            return at + " declares " + std::to_string(p.value) + " bytes, at most " +
                   std::to_string(maxRecordBody);
        case ProblemKind::PastEnd: return at + " runs past the end of the file";
        case ProblemKind::NoRecord: return "No firmware record in the file";
        case ProblemKind::StrayBytes:
            if ((p.value & 0x10000u) != 0)
                return "Stray byte at byte " + std::to_string(p.offset) + " (" +
                       hexByte(p.value & 0xFF) +
                       "), alone at the end of the file: only CR LF may follow a record";
            return "Stray bytes at byte " + std::to_string(p.offset) + " (" +
                   hexByte(p.value >> 8) + " " + hexByte(p.value & 0xFF) +
                   "): only CR LF may stand between records, the rest of the file would be read "
                   "out of step";
        case ProblemKind::NoEndRecord:
            return "No end record (S7) up to the end of the file at byte " +
                   std::to_string(p.offset) + ": the drive would stay in its boot loader";
        case ProblemKind::AfterEnd:
            return at + " follows the end record (S7): the drive restarts before it";
    }
    return {};
}

}  // namespace selvane::firmware

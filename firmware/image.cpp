#include "firmware/image.h"

namespace selvane::firmware {
namespace {

bool isHeader(uint8_t first, uint8_t second) {
    return first == 'S' && (second == '0' || second == '3' || second == '7');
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
    while (pos < size) {
        // A pair whose second byte lies past the end is no header.
        const bool header = pos + 1 < size && isHeader(image[pos], image[pos + 1]);
        if (!header) {
            scan.skippedBytes += std::min<std::size_t>(2, size - pos);
            pos += 2;
            continue;
        }
        headerFound = true;
        if (pos + 2 >= size) {  // the count byte itself is missing
            scan.problems.push_back({ProblemKind::PastEnd, pos});
            break;
        }
        const std::size_t body = image[pos + 2];
        const ImageRecord record{pos, body + 3};
        if (record.lastByte() >= size) {
            scan.problems.push_back({ProblemKind::PastEnd, pos});
            break;
        }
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
    if (!headerFound) scan.problems.push_back({ProblemKind::NoRecord, 0});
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
    }
    return {};
}

}  // namespace selvane::firmware

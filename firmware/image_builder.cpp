#include "firmware/image_builder.h"

#include <algorithm>

namespace selvane::firmware {
namespace {

void appendRecord(std::vector<uint8_t>& image, char type, const std::vector<uint8_t>& fields,
                  bool lineBreak) {
    const auto count = static_cast<uint8_t>(fields.size() + 1);  // + checksum
    unsigned sum = count;
    for (const uint8_t b : fields) sum += b;
    image.push_back('S');
    image.push_back(static_cast<uint8_t>(type));
    image.push_back(count);
    image.insert(image.end(), fields.begin(), fields.end());
    image.push_back(static_cast<uint8_t>(~sum & 0xFF));
    if (lineBreak) {
        image.push_back('\r');
        image.push_back('\n');
    }
}

void appendAddress(std::vector<uint8_t>& fields, uint32_t address) {
    for (int shift = 24; shift >= 0; shift -= 8)
        fields.push_back(static_cast<uint8_t>((address >> shift) & 0xFF));
}

}  // namespace

std::vector<uint8_t> buildImage(const ImagePlan& plan) {
    std::vector<uint8_t> image;
    if (!plan.version.empty()) {
        std::vector<uint8_t> fields{0x00, 0x00};
        const std::string text = "VER=" + plan.version;
        fields.insert(fields.end(), text.begin(), text.end());
        appendRecord(image, '0', fields, plan.lineBreaks);
    }
    const std::size_t perRecord = std::clamp<std::size_t>(plan.dataPerRecord, 1, 248);
    for (std::size_t done = 0; done < plan.dataBytes;) {
        const std::size_t n = std::min(perRecord, plan.dataBytes - done);
        std::vector<uint8_t> fields;
        appendAddress(fields, plan.address + static_cast<uint32_t>(done));
        for (std::size_t i = 0; i < n; ++i)
            fields.push_back(static_cast<uint8_t>((done + i) * 7 + 3));  // any pattern
        appendRecord(image, '3', fields, plan.lineBreaks);
        done += n;
    }
    std::vector<uint8_t> end;
    appendAddress(end, plan.address);
    appendRecord(image, '7', end, plan.lineBreaks);
    return image;
}

}  // namespace selvane::firmware

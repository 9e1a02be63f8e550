#pragma once
// A firmware image as the boot loader receives it: a sequence of records laid
// out like S-records, but with the count and the body as raw bytes:
//
//   offset 0   'S'
//   offset 1   the record type as an ASCII digit: '0', '3' or '7'
//   offset 2   N, the number of bytes that follow (unsigned)
//   offset 3   N body bytes (address, data, checksum), sent unchanged
//
// The scan walks the file in pairs of header bytes, exactly as the upload
// sends it: where a pair is a valid header the record is taken whole and the
// scan goes on at the byte after it; any other pair is skipped whole. So CR LF
// between two records costs one skipped pair, while a single stray byte puts
// the scan out of step: from then on it looks at pairs that straddle the real
// headers, and finds a record again only where an 'S' and a type digit happen
// to fall on a pair boundary. The walk itself is kept as it is, but an image
// that it would not send whole is refused before anything goes out: a skipped
// pair that is not CR LF (the records after it would be lost or cut), no end
// record (the drive would stay in its boot loader), a record after the end
// record (the drive has restarted by then).
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace selvane::firmware {

// The whole image is held in memory, at most this many bytes.
constexpr std::size_t maxImageBytes = 100000;
// A whole record (N + 3 bytes) fits the 256-byte record buffer.
constexpr std::size_t maxRecordBody = 253;
constexpr std::size_t recordBufferBytes = 256;

struct ImageRecord {
    std::size_t begin = 0;  // offset of the 'S'
    std::size_t size = 0;   // N + 3
    // Offset of the record's last byte: the position the progress is computed from.
    std::size_t lastByte() const { return begin + size - 1; }
    friend bool operator==(const ImageRecord&, const ImageRecord&) = default;
};

enum class ProblemKind {
    TooLarge,     // the file is larger than maxImageBytes
    BodyTooLong,  // a record declares N above maxRecordBody
    PastEnd,      // a record runs past the end of the file
    NoRecord,     // not one record header in the file (an empty file too)
    StrayBytes,   // a skipped pair that is not CR LF (only the first one is named)
    NoEndRecord,  // no end record (S7) among the records
    AfterEnd,     // a record follows the end record
};

struct ImageProblem {
    ProblemKind kind;
    // The record's 'S'; the file size for TooLarge and NoEndRecord; the
    // pair's first byte for StrayBytes.
    std::size_t offset = 0;
    // N for BodyTooLong; the pair's two bytes (first << 8 | second) for
    // StrayBytes, or the lone byte at the end of the file (with 0x10000 set).
    std::size_t value = 0;
    friend bool operator==(const ImageProblem&, const ImageProblem&) = default;
};

struct ImageScan {
    std::size_t fileSize = 0;
    std::vector<ImageRecord> records;  // in file order; only records that can be sent
    std::size_t recordBytes = 0;       // the bytes the upload sends (each record once)
    std::size_t skippedBytes = 0;      // bytes of pairs that were not a header
    std::vector<ImageProblem> problems;
    // Nothing is sent from an image with a problem.
    bool acceptable() const { return problems.empty(); }
};

// Scans the image bytes as the upload walks them and lists every problem.
ImageScan scanImage(std::span<const uint8_t> image);

// The bytes of one record inside the image it was scanned from.
inline std::span<const uint8_t> recordBytes(std::span<const uint8_t> image, const ImageRecord& r) {
    return image.subspan(r.begin, r.size);
}

// One line a technician can act on, e.g. "Record at byte 12 declares 254
// bytes, at most 253", "Stray bytes at byte 20 (0x0A 0x53): only CR LF may
// stand between records, the rest of the file would be read out of step".
std::string describeProblem(const ImageProblem& problem);

}  // namespace selvane::firmware

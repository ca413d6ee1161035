/*
 * Adds up the image's bytes, then the padding, in 64 bits and keeps the low 16.
 */
#include "image/device_checksum.h"

namespace fu {

std::uint16_t PageRoundedChecksum(const FirmwareImage& image) {
    std::uint64_t sum = 0;
    for (std::uint32_t k = 0; k < image.length; ++k) sum += image.bytes[k];
    const std::uint64_t end = std::uint64_t{image.startAddress} + image.length;
    // Rounds up: 513 becomes 1024, while 512 stays and adds no padding.
    const std::uint64_t pageEnd = (end + FlashPageBytes - 1) / FlashPageBytes * FlashPageBytes;
    sum += 0xFFu * (pageEnd - end);
    return static_cast<std::uint16_t>(sum);
}

}  // namespace fu

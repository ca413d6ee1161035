/*
 * Adds the bytes as unsigned int, then keeps the low 16 bits.
 */
#include "isp/packet.h"

#include <numeric>

namespace fu {

std::uint16_t Checksum16(std::span<const std::uint8_t> bytes) {
    return static_cast<std::uint16_t>(std::accumulate(bytes.begin(), bytes.end(), 0u));
}

}  // namespace fu

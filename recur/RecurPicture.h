#pragma once

#include <cstdint>
#include <cstdio>
#include <span>

namespace kov {

// How a recurrence picture is written: binary PGM (P5), plain PGM (P2), both with the palette
// indexes as grey levels up to 63, or an indexed PNG with the picture's grey palette.
enum class RecurPictureFormat { BinaryPgm, PlainPgm, Png };

// Writes `image` (height rows of width indexes) to the stream; false on a write error.
bool WriteRecurrencePicture(std::FILE* f, std::span<const std::uint8_t> image, int width,
                            int height, RecurPictureFormat format);

}  // namespace kov

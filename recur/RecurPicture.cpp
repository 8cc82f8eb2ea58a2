/*
 * Writes a picture of palette indexes to an already open stdio stream, as grey-map text or bytes
 * or as an indexed PNG. WriteRecurrencePicture picks one of two writers, and both send their pixel
 * data through writeBytes, so a short write comes back as false. The stream is neither flushed nor
 * closed here, and a failure leaves what was already written in it.
 */
#include "RecurPicture.h"

#include <zlib.h>

#include <array>
#include <string>
#include <vector>

#include "recur.h"

namespace kov {

namespace {

// Size 0 succeeds without calling fwrite, since an empty span, such as the data of IEND, may carry
// a null pointer.
bool writeBytes(std::FILE* f, const void* data, std::size_t size) {
    return size == 0 || std::fwrite(data, 1, size, f) == size;
}

// The image must hold exactly width * height indexes: the binary form writes the whole span, the
// plain form reads by row and column.
bool writePgm(std::FILE* f, std::span<const std::uint8_t> image, int width, int height,
              bool plain) {
    if (std::fprintf(f, "%s\n%d %d\n%d\n", plain ? "P2" : "P5", width, height, kRecurMaxIndex) <
        0) {
        return false;
    }
    if (!plain) {
        return writeBytes(f, image.data(), image.size());
    }
    // One row of text at a time: up to three characters per pel.
    std::string line;
    for (int j = 0; j < height; ++j) {
        line.clear();
        for (int i = 0; i < width; ++i) {
            const unsigned v = image[static_cast<std::size_t>(j) * width + i];
            // The tens digit is written only when needed: 7 gives "7", 63 gives "63". Two digits
            // suffice only for indexes below 100.
            if (v >= 10) {
                line += static_cast<char>('0' + v / 10);
            }
            line += static_cast<char>('0' + v % 10);
            line += i + 1 < width ? ' ' : '\n';
        }
        if (!writeBytes(f, line.data(), line.size())) {
            return false;
        }
    }
    return true;
}

// Shifts of 24, 16, 8 and 0 put the highest byte first: 640 becomes 00 00 02 80.
void putBigEndian(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(v >> shift));
    }
}

// A PNG chunk: length, type, data and the CRC of type and data.
bool writeChunk(std::FILE* f, const char (&type)[5], std::span<const std::uint8_t> data) {
    std::vector<std::uint8_t> head;
    putBigEndian(head, static_cast<std::uint32_t>(data.size()));
    head.insert(head.end(), type, type + 4);
    uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(type), 4);
    // crc32_z returns its initial value for a null buffer, which would discard the sum over the
    // type, so empty data skips it.
    if (!data.empty()) {
        crc = crc32_z(crc, data.data(), data.size());
    }
    std::vector<std::uint8_t> tail;
    putBigEndian(tail, static_cast<std::uint32_t>(crc));
    return writeBytes(f, head.data(), head.size()) && writeBytes(f, data.data(), data.size()) &&
           writeBytes(f, tail.data(), tail.size());
}

// An 8-bit indexed PNG; the rows (each led by filter type 0) are deflated at the fastest level
// into IDAT chunks of at most 1 MB.
bool writePng(std::FILE* f, std::span<const std::uint8_t> image, int width, int height) {
    static constexpr std::array<std::uint8_t, 8> kSignature = {0x89, 'P', 'N', 'G',
                                                               '\r', '\n', 0x1a, '\n'};
    std::vector<std::uint8_t> header;
    putBigEndian(header, static_cast<std::uint32_t>(width));
    putBigEndian(header, static_cast<std::uint32_t>(height));
    header.insert(header.end(), {8, 3, 0, 0, 0});  // depth 8, palette, deflate, no interlace
    std::vector<std::uint8_t> palette;
    for (const RGB2& c : RecurPalette()) {
        palette.insert(palette.end(), {c.bRed, c.bGreen, c.bBlue});
    }
    if (!writeBytes(f, kSignature.data(), kSignature.size()) || !writeChunk(f, "IHDR", header) ||
        !writeChunk(f, "PLTE", palette)) {
        return false;
    }
    z_stream z{};
    if (deflateInit(&z, Z_BEST_SPEED) != Z_OK) {
        return false;
    }
    std::vector<std::uint8_t> out(std::size_t{1} << 20);
    // Element 0 stays 0 as the filter byte; each row is copied in behind it.
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width) + 1, 0);
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    // Deflates what is in next_in; a full buffer becomes one chunk.
    const auto pump = [&](int flush) {
        for (;;) {
            const int status = deflate(&z, flush);
            if (status == Z_STREAM_ERROR) {
                return false;
            }
            // Without a flush, a row is done once its input is consumed, and its output may wait
            // in the buffer, so chunks do not follow row borders. Finishing repeats until
            // Z_STREAM_END, because the remaining output may need several buffers.
            const bool done = flush == Z_FINISH ? status == Z_STREAM_END : z.avail_in == 0;
            // A full buffer is emptied even when the row is done, as the next deflate call needs
            // output space.
            if (z.avail_out == 0 || (done && flush == Z_FINISH)) {
                const std::size_t produced = out.size() - z.avail_out;
                if (produced > 0 && !writeChunk(f, "IDAT", std::span(out.data(), produced))) {
                    return false;
                }
                z.next_out = out.data();
                z.avail_out = static_cast<uInt>(out.size());
            }
            if (done) {
                return true;
            }
        }
    };
    bool ok = true;
    for (int j = 0; ok && j < height; ++j) {
        const auto* src = image.data() + static_cast<std::size_t>(j) * width;
        std::copy(src, src + width, row.begin() + 1);
        z.next_in = row.data();
        z.avail_in = static_cast<uInt>(row.size());
        ok = pump(Z_NO_FLUSH);
    }
    ok = ok && pump(Z_FINISH);
    // Reached after a failed row too, so the deflate state is released on every path after
    // deflateInit succeeds.
    deflateEnd(&z);
    return ok && writeChunk(f, "IEND", {});
}

}  // namespace

bool WriteRecurrencePicture(std::FILE* f, std::span<const std::uint8_t> image, int width,
                            int height, RecurPictureFormat format) {
    if (format == RecurPictureFormat::Png) {
        return writePng(f, image, width, height);
    }
    return writePgm(f, image, width, height, format == RecurPictureFormat::PlainPgm);
}

}  // namespace kov

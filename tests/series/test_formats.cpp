// The formats scientists' files come in: WAV of every depth through libsndfile, text tables with
// separators and a header row, EDF through EDFlib; and exports that read back bit for bit.
#include <edflib.h>
#include <gtest/gtest.h>
#include <sndfile.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "LoadTestFiles.h"
#include "load.h"

namespace kov {
namespace {

using testing::PutLe;
using testing::TempDir;
using testing::WriteFile;

// What one load leaves behind. A refused load shows as an empty block, with the reason in refusal.
struct Loaded {
    BlockPtr block;
    HEADER header;
    SeriesFormat format = SeriesFormat::Nld;
    std::string refusal;
};

Loaded Load(const std::string& path) {
    Loaded r;
    // The header carries the path in and brings the size, interval and labels back out.
    r.header.FileName = path;
    READEROPTIONS options;
    // The callback writes into r by reference, so it may run only while this function is active;
    // LoadNLD is called before r is returned.
    options.Refusal = [&r](const std::string& why) { r.refusal = why; };
    r.block = LoadNLD(r.header, r.format, options);
    return r;
}

// Writes a WAV file through libsndfile: `frames` frames of `channels` samples from value(i).
void WriteSound(const std::string& path, int subtype, int channels, int rate, int frames,
                const std::function<double(int)>& value) {
    // The index given to value runs over interleaved samples, not frames: in stereo, 0 and 1 are
    // the two channels of frame 0. A failed ASSERT leaves just this helper, and the calling test
    // goes on.
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | subtype;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    // With no handle to ask, sf_strerror(nullptr) reports why the last open failed.
    ASSERT_TRUE(f) << sf_strerror(nullptr);
    // Integers go in as stored: no scaling between -1 ... 1 and the integer range.
    sf_command(f, SFC_SET_NORM_DOUBLE, nullptr, SF_FALSE);
    std::vector<double> samples(static_cast<std::size_t>(frames) * channels);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = value(static_cast<int>(i));
    }
    // sf_writef_double counts frames, so a stereo file of 50 frames returns 50 although 100
    // samples go in.
    ASSERT_EQ(sf_writef_double(f, samples.data(), frames), frames);
    // Closing completes the file, so it has to happen before the loader opens it.
    sf_close(f);
}

// A 16-bit mono WAV file whose LIST chunk (as recorders and converters write it) comes before
// the data chunk.
std::string WavWithList(const std::vector<std::int16_t>& samples) {
    // The explicit lengths keep the zero bytes, at which a plain literal would end. The text takes
    // 6 bytes, as its size field says, and being even it needs no padding byte.
    const std::string info =
        std::string("INFO") + "ISFT" + std::string("\x06\0\0\0", 4) + std::string("kov\0\0\0", 6);
    std::string body = "WAVEfmt ";
    // The format chunk: 16 bytes, PCM, one channel, 8000 frames/s, 8000 * 2 = 16000 bytes/s, 2
    // bytes per frame and 16 bits per sample. These fields must agree with one another.
    PutLe(body, 16, 4);
    PutLe(body, 1, 2);
    PutLe(body, 1, 2);
    PutLe(body, 8000, 4);
    PutLe(body, 16000, 4);
    PutLe(body, 2, 2);
    PutLe(body, 16, 2);
    body += "LIST";
    PutLe(body, static_cast<std::uint32_t>(info.size()), 4);
    body += info;
    body += "data";
    PutLe(body, static_cast<std::uint32_t>(2 * samples.size()), 4);
    for (std::int16_t v : samples) {
        // Going through uint16_t keeps the two's complement bits: -6 becomes 0xFFFA and is stored
        // as FA FF.
        PutLe(body, static_cast<std::uint16_t>(v), 2);
    }
    // The RIFF length leaves out its own 8 bytes of tag and size, which is why the body is built
    // first. Four samples give 28 + 26 + 16 = 70.
    std::string riff = "RIFF";
    PutLe(riff, static_cast<std::uint32_t>(body.size()), 4);
    return riff + body;
}

// An EDF+ file of two signals at 100 samples/s over two one-second records.
void WriteEdf(const std::string& path) {
    const int handle = edfopen_file_writeonly(path.c_str(), EDFLIB_FILETYPE_EDFPLUS, 2);
    ASSERT_GE(handle, 0);
    const char* labels[] = {"EEG Fpz-Cz", "ECG"};
    for (int s = 0; s < 2; ++s) {
        // With EDFlib's default record of one second, 100 samples per record is also 100
        // samples/s. The signal settings must be in place before the first samples are written.
        ASSERT_EQ(edf_set_samplefrequency(handle, s, 100), 0);
        // A range of 2000 units spread over 65535 digital steps makes one step about 0.031, so
        // values come back rounded; the fixture's tolerance of 0.05 covers that.
        ASSERT_EQ(edf_set_physical_maximum(handle, s, 1000.0), 0);
        ASSERT_EQ(edf_set_physical_minimum(handle, s, -1000.0), 0);
        ASSERT_EQ(edf_set_digital_maximum(handle, s, 32767), 0);
        ASSERT_EQ(edf_set_digital_minimum(handle, s, -32768), 0);
        ASSERT_EQ(edf_set_label(handle, s, labels[s]), 0);
    }
    std::vector<double> record(100);
    for (int r = 0; r < 2; ++r) {
        // EDFlib takes one signal's record per call, in signal order, so the signal loop sits
        // inside the record loop. The second signal is the negative of the first, which would
        // expose swapped columns.
        for (int s = 0; s < 2; ++s) {
            for (int i = 0; i < 100; ++i) {
                record[static_cast<std::size_t>(i)] = (s == 0 ? 1.0 : -1.0) * (100 * r + i);
            }
            ASSERT_EQ(edfwrite_physical_samples(handle, record.data()), 0);
        }
    }
    // Closing finalises the file; a failure here would leave nothing sound to load.
    ASSERT_EQ(edfclose_file(handle), 0);
}

// One fixture: how to make it, and the series it must load as.
struct Fixture {
    const char* what;
    std::function<void(const std::string&)> make;
    SeriesFormat format;
    int rows;
    int columns;
    double t_sec;
    std::vector<double> firstValues;  // the first values in row-major order
    // Left empty for formats that bring no column names, and then the loaded labels must be empty
    // too.
    std::vector<std::string> labels;
    // Zero demands equality; a fixture raises it where the format itself rounds.
    double tolerance = 0.0;
};

TEST(SeriesFormats, RealFormatFixturesLoadTheirRowsColumnsIntervalAndValues) {
    // The longest use, 4096 samples, ends at 4095 * 7 - 1000 = 27665, still within 16 bits.
    const auto ramp16 = [](int i) { return static_cast<double>(i * 7 - 1000); };
    // The inner lambda copies the text, since it runs long after this call has returned.
    const auto text = [](std::string s) {
        return [s](const std::string& path) { WriteFile(path, s); };
    };
    const Fixture fixtures[] = {
        {"16-bit mono at 4000 Hz",
         [&](const std::string& p) { WriteSound(p, SF_FORMAT_PCM_16, 1, 4000, 4096, ramp16); },
         SeriesFormat::Wav,
         4096,
         1,
         1.0 / 4000,
         {-1000, -993, -986},
         {}},
        {"24-bit mono at 44100 Hz",
         [](const std::string& p) {
             // Starts at 2^23 - 1, the largest 24-bit sample, so scaling or a cut to 16 bits would
             // show.
             WriteSound(p, SF_FORMAT_PCM_24, 1, 44100, 100, [](int i) { return 8388607.0 - i; });
         },
         SeriesFormat::Wav,
         100,
         1,
         1.0 / 44100,
         {8388607, 8388606},
         {}},
        {"32-bit float",
         [](const std::string& p) {
             // Multiples of 0.25 are exact in a 32-bit float, which lets this fixture keep a
             // tolerance of zero.
             WriteSound(p, SF_FORMAT_FLOAT, 1, 48000, 10, [](int i) { return 0.25 * i - 0.5; });
         },
         SeriesFormat::Wav,
         10,
         1,
         1.0 / 48000,
         {-0.5, -0.25, 0, 0.25},
         {}},
        {"16-bit stereo: one column per channel",
         [&](const std::string& p) { WriteSound(p, SF_FORMAT_PCM_16, 2, 22050, 50, ramp16); },
         SeriesFormat::Wav,
         50,
         2,
         1.0 / 22050,
         {-1000, -993, -986, -979},
         {}},
        {"WAV with a LIST chunk before the data",
         [](const std::string& p) {
             WriteFile(p, WavWithList({5, -6, 32767, -32768}));
         },
         SeriesFormat::Wav,
         4,
         1,
         1.0 / 8000,
         {5, -6, 32767, -32768},
         {}},
        {"CSV with a header row",
         text("time,x\n0,1.5\n0.5,-2e-3\n"),
         SeriesFormat::Ascii,
         2,
         2,
         1.0,
         {0, 1.5, 0.5, -2e-3},
         {"time", "x"}},
        {"TSV with a quoted header row and CRLF",
         text("\"k\"\t\"S(k) pairs\"\r\n0\t1e-7\r\n1\t2.5\r\n"),
         SeriesFormat::Ascii,
         2,
         2,
         1.0,
         {0, 1e-7, 1, 2.5},
         {"k", "S(k) pairs"}},
        {"semicolons with decimal commas",
         text("# logger\nt;U\n0,5;-1,25\n1;3\n"),
         SeriesFormat::Ascii,
         2,
         2,
         1.0,
         {0.5, -1.25, 1, 3},
         {"t", "U"}},
        {"EDF+ with two signals",
         WriteEdf,
         SeriesFormat::Edf,
         200,
         2,
         0.01,
         {0, -0, 1, -1},
         {"EEG Fpz-Cz", "ECG"},
         0.05},
    };
    TempDir dir;
    for (const Fixture& f : fixtures) {
        // The name has no extension to hint at the format. The path is reused, so the previous
        // fixture is removed before the next is made.
        const std::string path = dir.file("fixture");
        std::remove(path.c_str());
        f.make(path);
        const Loaded r = Load(path);
        ASSERT_TRUE(r.block) << f.what << ": " << r.refusal;
        EXPECT_EQ(r.format, f.format) << f.what;
        EXPECT_EQ(r.header.Size, f.rows) << f.what;
        EXPECT_EQ(r.header.ndim, f.columns) << f.what;
        EXPECT_DOUBLE_EQ(r.header.t_sec, f.t_sec) << f.what;
        EXPECT_EQ(r.header.Labels, f.labels) << f.what;
        for (std::size_t i = 0; i < f.firstValues.size(); ++i) {
            // The block is row-major: the EDF fixture's 0, -0, 1, -1 are both signals at sample 0,
            // then both at sample 1, though the file stores them record by record.
            EXPECT_NEAR((*r.block)[i], f.firstValues[i], f.tolerance) << f.what << " value " << i;
        }
    }
}

TEST(SeriesFormats, AWavFileLibsndfileCannotDecodeIsRefusedWithItsReason) {
    TempDir dir;
    std::string broken = WavWithList({1, 2});
    // The tag lies 8 bytes past the start of the chunk name, after the name and the size field.
    broken.replace(broken.find("fmt ") + 8, 2, "\x55\x55", 2);  // an unknown format tag
    const std::string path = dir.file("broken.wav");
    WriteFile(path, broken);
    const Loaded r = Load(path);
    EXPECT_FALSE(r.block);
    // rfind from position 0 tests for a prefix. The fixed text must come first, and the greater
    // length below shows that a specific reason follows it.
    EXPECT_EQ(r.refusal.rfind(kWavFaultText, 0), 0u) << r.refusal;
    EXPECT_GT(r.refusal.size(), std::string(kWavFaultText).size());
}

// Data at 1e-7 and 1e+12 scale written by every text writer reads back bit for bit, and the NLD
// interval line keeps 1 / 44100 and 1e-7 s exactly, for our reader and for atof.
TEST(SeriesFormats, ExportsReadBackBitIdentical) {
    // The sines and thirds fill the whole mantissa, so a writer that prints too few digits fails
    // at either scale.
    for (double scale : {1e-7, 1e12}) {
        std::vector<double> values;
        for (int i = 0; i < 64; ++i) {
            values.push_back(scale * std::sin(0.37 * i + 0.1));
            values.push_back(scale * (1.0 / 3.0 + i));
        }
        HEADER h;
        h.Size = 64;
        h.ndim = 2;
        TempDir dir;
        const struct {
            const char* what;
            std::function<int(const HEADER&)> write;
            int skipColumns;  // the row number written first
        } writers[] = {
            {"Save", [&](const HEADER& t) { return Save(t, values, "Main time series"); }, 0},
            {"SaveWithIndex", [&](const HEADER& t) { return SaveWithIndex(t, values, "x"); }, 1},
            {"SaveCSV", [&](const HEADER& t) { return SaveCSV(t, values, false); }, 0},
            {"SaveCSV with index", [&](const HEADER& t) { return SaveCSV(t, values, true); }, 1},
        };
        for (const auto& w : writers) {
            h.FileName = dir.file("out.txt");
            ASSERT_EQ(w.write(h), 0) << w.what;
            const Loaded r = Load(h.FileName);
            ASSERT_TRUE(r.block) << w.what;
            const int columns = r.header.ndim;
            ASSERT_EQ(columns, 2 + w.skipColumns) << w.what;
            for (std::size_t i = 0; i < values.size(); ++i) {
                // Skips the leading row number where there is one. With an index column, i = 5 is
                // row 2, second value: 2 * 3 + 1 + 1 = 8.
                const std::size_t at = (i / 2) * columns + w.skipColumns + i % 2;
                // Compares bit patterns, so even a difference in the last place or in the sign of
                // zero fails.
                EXPECT_EQ(std::bit_cast<std::uint64_t>((*r.block)[at]),
                          std::bit_cast<std::uint64_t>(values[i]))
                    << w.what << " scale " << scale << " value " << i;
            }
        }
        for (double t_sec : {1.0 / 44100, 1e-7}) {
            h.FileName = dir.file("out.nld");
            h.t_sec = t_sec;
            ASSERT_EQ(SaveNLD(h, values), 0);
            EXPECT_EQ(Load(h.FileName).header.t_sec, t_sec);
            const std::string bytes = testing::ReadFile(h.FileName);
            // The interval stands on the line after the type, and 13 is the length of the type
            // line with its newline.
            const std::size_t line = bytes.find("DOUBLE/8BYTE\n") + 13;
            EXPECT_EQ(std::atof(bytes.substr(line, bytes.find('\n', line) - line).c_str()), t_sec);
        }
    }
}

}  // namespace
}  // namespace kov

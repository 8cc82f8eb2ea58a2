#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

#include "Kov_memory.h"
#include "Shell.h"

namespace kov {

// Which reader supplied a series.
enum class SeriesFormat { Nld, Wav, Ascii, Edf };

// Growth limit of the text reader: 33,554,432 bytes of doubles.
inline constexpr std::size_t kAsciiMaxValues = 4194304;
// Longest NLD header line (without its line feed) the reader takes in one piece.
inline constexpr std::size_t kLineMax = 255;
// Longest text table row the reader takes in one piece (a row of many columns written at full
// precision is far longer than an NLD header line).
inline constexpr std::size_t kTableLineMax = 1048576;
// A file shorter than its header claims still loads (the missing samples stay 0, missing one-byte
// NLD samples read 255), unless more than this many samples are missing: such a header is damaged
// and would only make the reader commit memory for nothing. So a file never makes a reader commit
// more than 8 bytes per sample it holds plus 8 bytes per sample of this allowance.
inline constexpr std::size_t kShortDataSlack = 2097152;

// What the converter's readers do differently from the workbench's.
struct READEROPTIONS {
    // Every WAV file gets t_sec = 1 / rate; without it an 8-bit file at 11025 samples/s keeps the
    // t_sec it had (1.0 from LoadNLD), as the workbench has always read it.
    bool AnyWavRate = false;
    std::FILE* Report = nullptr;  // receives "ROW not in Header"; none = silent
    bool ReadOnly = true;         // mark the returned block read-only
    Shell* Beeper = nullptr;      // beeps 100 Hz 100 ms when the series block cannot be allocated
    // Receives why a file that a reader recognised was refused (a damaged interval, a table
    // beyond the growth limit, binary data); none = silent.
    std::function<void(const std::string&)> Refusal;
    // Receives what a load that succeeded must still say (a file shorter than its header
    // claims); none = silent.
    std::function<void(const std::string&)> Notice;
    // Receives the fraction of the file read so far (0 ... 1), now and then during a long read.
    std::function<void(double)> Progress;
    // A stop request ends the read at its next check with no series.
    std::stop_token Stop;
};

// The reasons a reader gives through READEROPTIONS::Refusal.
inline constexpr const char* kBadIntervalText =
    "The sampling interval in the header is not a number of seconds (0 or more)";
inline constexpr const char* kTableTooLargeText =
    "The text table holds more than 4194304 values, the most a table may hold";
inline constexpr const char* kBinaryDataText = "The file holds binary data, not a text table";
// Followed by libsndfile's or EDFlib's own reason.
inline constexpr const char* kWavFaultText = "The WAV file cannot be decoded: ";
inline constexpr const char* kEdfFaultText = "The EDF/BDF file cannot be read: ";

// The notice of an NLD file that holds `present` of the `claimed` samples its header gives.
std::string ShortDataText(std::size_t present, std::size_t claimed);

// The options of the converter's readers (report on standard output, any WAV rate, writable).
READEROPTIONS ConverterReaderOptions();

// Reads header.FileName as NLD, falling back to WAV, EDF/BDF, then text; fills Size, ndim, t_sec
// (t_sec = 1.0 first) and Labels. The name "-" reads standard input (any of the formats, told
// from the content). Empty on failure.
BlockPtr LoadNLD(HEADER& header);
// The same, telling which reader succeeded, with the given reader options.
BlockPtr LoadNLD(HEADER& header, SeriesFormat& format, const READEROPTIONS& options = {});
// The first line of the message for a file no reader takes.
inline constexpr const char* kWrongFormatText = "Wrong file format or file seems to be damaged !!";

// A series file read for a command: the series, or why there is none.
struct SeriesRead {
    BlockPtr series;
    SeriesFormat format = SeriesFormat::Nld;
    // kFileNameTooLongText for a name too long for its field; else kWrongFormatText followed,
    // on a line of its own, by the reader's reason when it gave one. Empty on success.
    std::string failure;
};

// LoadNLD of header.FileName with the given options (their Refusal is taken over), after the
// check that the name fits its field.
SeriesRead ReadSeries(HEADER& header, READEROPTIONS options = {});
// Reads header.FileName as a text table; sets Size (rows) and ndim (columns). Empty on failure.
BlockPtr LoadASCII(HEADER& header);
// Reads header.FileName as a WAV file through libsndfile: every PCM depth, float, any rate, one
// column per channel, in any chunk order. PCM samples are the stored integers (8-bit ones 0 ...
// 255, 16-bit ones -32768 ... 32767, ...), float samples as stored. Sets Size, ndim and t_sec =
// 1 / rate (see READEROPTIONS::AnyWavRate). Empty on failure.
BlockPtr LoadWAV(HEADER& header);
BlockPtr LoadWAV(HEADER& header, const READEROPTIONS& options);

// Stream forms of the readers: read from a stream positioned at the start of the file. ReadNLD
// rewinds the stream before each fall-back reader.
BlockPtr ReadNLD(std::FILE* f, HEADER& header, SeriesFormat& format, const READEROPTIONS& options);
// Text table: comma, semicolon, tab or blank separated (told from the first data line), an
// optional header row naming every column (kept in header.Labels), "#" comment lines anywhere, blank
// lines at the end, CRLF line ends; a decimal comma only in ";"-separated tables.
BlockPtr ReadASCII(std::FILE* f, HEADER& header, const READEROPTIONS& options);
BlockPtr ReadWAV(std::FILE* f, HEADER& header, const READEROPTIONS& options);
// EDF, EDF+ or BDF(+) through EDFlib: the signals of the first signal's sampling rate as columns
// (physical values), their labels as header.Labels, t_sec from the record duration. Needs a
// stream with a file descriptor.
BlockPtr ReadEDF(std::FILE* f, HEADER& header, const READEROPTIONS& options);

// Sample form of an NLD file.
enum class NldSample { Double, Byte };

// What the converter's writer does differently from the workbench's.
struct NLDWRITEOPTIONS {
    NldSample Sample = NldSample::Double;
    std::FILE* Report = nullptr;      // receives "Cannot open specified file"; none = silent
};

// The writers below replace their file whole or not at all (AtomicFile): after a failure the old
// file is unchanged, or no file is left when there was none.
// Writes header.Size rows x header.ndim columns of values to header.FileName (double form). 0 ok,
// 1 cannot create (also when values holds fewer than Size x ndim numbers), 2 a write failed.
int SaveNLD(const HEADER& header, std::span<const double> values);
// The same with the converter's choices of sample form and interval format.
int SaveNLD(const HEADER& header, std::span<const double> values, const NLDWRITEOPTIONS& options);
// The same into an open stream (standard output); false when the shape does not fit or a write
// failed.
bool WriteNLD(std::FILE* f, const HEADER& header, std::span<const double> values,
              const NLDWRITEOPTIONS& options = {});
// The converter's "8 Bit Integer" form: min and max in single precision, scale 255 / (max - min)
// (255 when all samples are equal), each sample the truncated single-precision product.
std::vector<unsigned char> ScaleToBytes(std::span<const double> values);

// Every number the text writers and the NLD interval line write is the shortest text that reads
// back to the same double (ExactNumber), so a written file loses nothing.
// Writes header.Size rows x header.ndim columns as a commented text table headed by title. 0 ok,
// 1 cannot create (or too few values), 2 a write failed.
int Save(const HEADER& header, std::span<const double> values, const std::string& title);
// The same with the 1-based row number before every row.
int SaveWithIndex(const HEADER& header, std::span<const double> values, const std::string& title);
// Save's or SaveWithIndex's table into an open stream; false when the shape does not fit or a
// write failed.
bool WriteASCII(std::FILE* f, const HEADER& header, std::span<const double> values,
                const std::string& title, bool withIndex);

// Writes header.Size rows x header.ndim columns as comma-separated values under a header row of
// the column names (ColumnNames), with the 1-based row number in a first column "row" when
// withIndex. 0 ok, 1 cannot create (or too few values), 2 a write failed.
int SaveCSV(const HEADER& header, std::span<const double> values, bool withIndex);
// The same into an open stream; false when the shape does not fit or a write failed.
bool WriteCSV(std::FILE* f, const HEADER& header, std::span<const double> values, bool withIndex);
// The names of the columns: header.Labels when it names every column, else "c1", "c2", ...
std::vector<std::string> ColumnNames(const HEADER& header);

// Tells the file-system type name ("ext4", "msdos", "iso9660", ...) of a directory; empty when
// the query fails.
using FileSystemQuery = std::function<std::optional<std::string>(const std::string& directory)>;
// The system's answer: statfs of the directory, and for the FAT family the mount table's name,
// which tells the short-name driver "msdos" from "vfat".
std::optional<std::string> QueryFileSystemType(const std::string& directory);
// 0 ok, 1 query failed, 2 "FAT", 3 "CDFS" (statfs of the target directory, see architecture.md)
int TestFileSystem(const HEADER& header);
// The same with another query (tests claim a directory is msdos or iso9660).
int TestFileSystem(const HEADER& header, const FileSystemQuery& query);

// The result shapes that live in the analyses' records (MUT_INF_STR.size, EMBEDDING.Lenght/dim_E,
// CORDIMSTRUCT.neps/dim_E, SVDSTRUCT.size, FNBSTRUCT.Size, KESTRUCT.size, LYASTRUCT.Size/dim_E),
// filled by the caller.
struct RESULTSHAPES {
    int Mut_inf_size = 0;
    int Emb_Lenght = 0;
    int Emb_dim_E = 0;
    int Cordim_neps = 0;
    int Cordim_dim_E = 0;
    int Svd_size = 0;
    int Fnb_Size = 0;
    int Ke_size = 0;
    int Lya_Size = 0;
    int Lya_dim_E = 0;
    int MaxLyap_rows = 0;
    int CorrSum_rows = 0;
    int CorrSum_columns = 0;
    int MutualHist_rows = 0;
    int Fnn_rows = 0;
    int Rqa_rows = 0;
};

// Writes the series and every selected result (header.Saving) under names derived from
// header.FileName, in header.Saving->Format. Returns 0, or 1 after a failure that has been told
// to the user. Size, ndim and FileName are the same afterwards.
int SavetheFunctions(HEADER& header, const PTSSTR& pts, const RESULTSHAPES& shapes, Shell& shell);
int SavetheFunctions(HEADER& header, const PTSSTR& pts, const RESULTSHAPES& shapes, Shell& shell,
                     const FileSystemQuery& query);

// The name the export's result files start with: fileName without a ".TS.NLD" (format 0) or
// ".TS.ASCII" (format 1) suffix, found regardless of case; else fileName itself.
std::string ExportBaseName(const std::string& fileName, int format);
// The converter's destination for a source: source + ".nld" if it contains ".ts", the source
// itself if it contains "ts.nld", else source + ".ts.nld".
std::string ConverterDestinationName(const std::string& source);

// The Save dialog's check boxes (dialog 2400) without a window. Result boxes have three states;
// a result that is not available (2) stays indeterminate and beeps when clicked.
class SaveDlgSelection {
public:
    // Besides the results' boxes 2401 ... 2412, the reference estimators' boxes 2421 (divergence
    // curve), 2422 (correlation sums), 2423 (histogram mutual information), 2424 (FNN and E1/E2),
    // 2425 (recurrence measures per window).
    enum : int { kAsciiBox = 2413 };

    // Shows every box in its field's state; "Save as ASCII file" starts unmarked.
    explicit SaveDlgSelection(const SAVESTRUCT& saving);

    // The box's state: 0 unmarked, 1 marked, 2 indeterminate; -1 for an unknown id.
    int state(int boxId) const;
    // A click on a box: toggles 0 and 1; a box of an unavailable result beeps 400 Hz 100 ms.
    void click(int boxId, Shell& shell);
    // OK: every available field takes its box's state, Format the ASCII box's. Returns 1.
    int accept(SAVESTRUCT& saving) const;

private:
    SAVESTRUCT m_boxes;
    int m_ascii = 0;
};

}  // namespace kov

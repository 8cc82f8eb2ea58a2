// Result export: the file-system check, the derived names, SavetheFunctions and the Save
// dialog's selection rules.
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "load.h"

namespace kov {
namespace {

constexpr long kMsdosMagic = 0x4d44;  // shared by the short-name "msdos" and the "vfat" driver
constexpr long kIsoMagic = 0x9660;
constexpr long kUdfMagic = 0x15013346;

// The file-system name the mount table gives for the device that holds `directory`.
std::optional<std::string> MountTypeOf(const std::string& directory) {
    struct stat st {};
    if (stat(directory.c_str(), &st) != 0) {
        return std::nullopt;
    }
    // The mount table writes a device as major:minor, so the number is put into the same form,
    // such as "8:1", and compared as text.
    const std::string device =
        std::to_string(major(st.st_dev)) + ":" + std::to_string(minor(st.st_dev));
    std::ifstream mounts("/proc/self/mountinfo");
    std::string line;
    while (std::getline(mounts, line)) {
        std::istringstream fields(line);
        std::string id, parent, majorMinor;
        fields >> id >> parent >> majorMinor;
        // The number of optional fields before the separator varies, so the type is found by the
        // separator and not by its position. In "25 1 8:1 / / rw shared:1 - ext4 /dev/sda1 rw" the
        // third field is "8:1" and the type is "ext4".
        const std::size_t dash = line.find(" - ");
        if (majorMinor == device && dash != std::string::npos) {
            std::istringstream tail(line.substr(dash + 3));
            std::string type;
            tail >> type;
            return type;
        }
    }
    // Reached when no line matches the device, and also when the table cannot be opened, since the
    // loop then has nothing to read.
    return std::nullopt;
}

// The directory that will hold `fileName`.
std::string TargetDirectory(const std::string& fileName) {
    // "run.nld" gives ".", "/run.nld" gives "/" and "out/run.nld" gives "out". The root is a case
    // of its own because cutting at 0 would leave an empty name.
    const std::size_t slash = fileName.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : fileName.substr(0, slash);
}

// Works byte for byte, so a position found in the result also fits the argument, which
// ExportBaseName relies on. toupper needs the unsigned char, as other negative values than EOF are
// undefined for it.
std::string Upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

// One file of the export: the flag that selects it, the name's infix, the matrix and its shape,
// the text title and the message shown when it cannot be written.
struct ExportFile {
    int flag;
    const char* infix;
    // Refers to the pointer inside the PTSSTR given to ExportFiles and owns nothing, so that
    // PTSSTR must outlive the list.
    const BlockPtr& matrix;
    int rows;
    int columns;
    const char* title;
    const char* failure;
    bool withIndex;
};

// The order of the rows is the order of writing, and the first failure ends the export. The three
// Cordim rows share one flag, so they are selected together.
std::vector<ExportFile> ExportFiles(const HEADER& header, const PTSSTR& pts,
                                    const SAVESTRUCT& saving, const RESULTSHAPES& shapes) {
    // Size and ndim must still describe the series here, because several shapes derive from them.
    // The sqacf row divides as integers: n = 1005 gives 100 rows of 10.
    const int n = header.Size;
    const int w = header.ndim;
    const int corColumns = shapes.Cordim_dim_E + 1;
    const char* corFailure = "Unable to save the correlation dimension";
    return {
        {saving.Sqacf, ".sqacf.", pts.SQACFMatrix, n / 10, 10, "Quadratic Autocorrelation function",
         "Unable to save the quadratic autocorrelation", true},
        {saving.Acf, ".acf.", pts.ACFMatrix, n, w, "Autocorrelation function",
         "Unable to save the autocorrelation", true},
        {saving.Fft, ".fft.", pts.FFTMatrix, n, w, "Power spectrum",
         "Unable to save the Power spectrum", true},
        {saving.Wave, ".wave.", pts.WAVEMatrix, n, w, "Wavelet spectrum",
         "Unable to save the Wavelet spectrum", true},
        {saving.Mut_inf, ".mi.", pts.MUTMatrix, shapes.Mut_inf_size, 1, "Mutual Information",
         "Unable to save the mutual information", true},
        {saving.FillFactor, ".ff.", pts.DIMMatrix, shapes.Emb_Lenght, shapes.Emb_dim_E,
         "Fill Factor", "Unable to save the Fill Factor", true},
        {saving.Cordim, ".corint.", pts.CORMatrix, shapes.Cordim_neps, corColumns,
         "Correlation Dimension", corFailure, false},
        {saving.Cordim, ".cordim.", pts.INTMatrix, shapes.Cordim_neps, corColumns,
         "Correlation Dimension", corFailure, false},
        {saving.Cordim, ".cordimT.", pts.INTTMatrix, shapes.Cordim_neps, corColumns,
         "Correlation Dimension", corFailure, false},
        {saving.Svd, ".svd.", pts.SVDMatrix, shapes.Svd_size, 1, "Singular Value Decomposition",
         "Unable to save the singular values", true},
        {saving.Prediction, ".pe.", pts.FNBMatrix, shapes.Fnb_Size, 1, "Prediction Error",
         "Unable to save the prediction error", true},
        {saving.Entropy, ".ke.", pts.KEMatrix, shapes.Ke_size, 3, "Kolmogorov Entropy",
         "Unable to save the Kolmogorov Entropy", true},
        {saving.Lja, ".lya.", pts.LYAMatrix, shapes.Lya_Size, shapes.Lya_dim_E,
         "maximum Lyapunov Exponent", "Unable to save the Lyapunov Exponent", true},
        {saving.MaxLyap, ".lyapmax.", pts.MAXLYAPMatrix, shapes.MaxLyap_rows, 2,
         "Divergence of nearest neighbours", "Unable to save the divergence curve", true},
        {saving.CorrSum, ".corrsum.", pts.CORRSUMMatrix, shapes.CorrSum_rows, shapes.CorrSum_columns,
         "Correlation sums, local slopes and K2", "Unable to save the correlation sums", false},
        {saving.MutualHist, ".mihist.", pts.MIHISTMatrix, shapes.MutualHist_rows, 1,
         "Mutual information (histogram)", "Unable to save the mutual information", true},
        {saving.Fnn, ".fnn.", pts.FNNMatrix, shapes.Fnn_rows, 5, "False nearest neighbours and E1/E2",
         "Unable to save the false nearest neighbours", true},
        {saving.Rqa, ".rqa.", pts.RQAMatrix, shapes.Rqa_rows, 12,
         "Recurrence quantification: centre time, RR DET L L_max DIV ENTR LAM TT V_max RTE MRT",
         "Unable to save the recurrence quantification", false},
    };
}

// Writes one matrix in the chosen format (SAVESTRUCT::Format) under header.FileName. 0 ok,
// 1 failed.
int WriteMatrix(const HEADER& header, const BlockPtr& matrix, int format, const char* title,
                bool withIndex) {
    // A selected result without a matrix counts as a failure, so the user gets that row's message
    // instead of a file left out silently.
    if (!matrix) {
        return 1;
    }
    const std::span<const double> values = std::as_const(*matrix).values();
    // The title reaches only format 1, and the NLD form takes no index either. The writers return
    // 1 or 2 on failure, so compare the result with 0.
    switch (format) {
        case 1:
            return withIndex ? SaveWithIndex(header, values, title) : Save(header, values, title);
        case 2:
            return SaveCSV(header, values, withIndex);
        default:
            return SaveNLD(header, values);
    }
}

// The result files' extension word for a format.
const char* ExtensionWord(int format) {
    // Must choose the same way as the switch in WriteMatrix, where values other than 1 and 2 mean
    // NLD, or the extension would not match the contents.
    return format == 1 ? "ascii" : format == 2 ? "csv" : "nld";
}

// Puts back the file name and the series shape whichever way the export ends.
class HeaderRestore {
public:
    // Copies the values at construction, so it must be created before they change, and the header
    // must outlive it. Labels are not put back.
    explicit HeaderRestore(HEADER& header)
        : m_header(header), m_fileName(header.FileName), m_size(header.Size), m_ndim(header.ndim) {}
    ~HeaderRestore() {
        m_header.FileName = m_fileName;
        m_header.Size = m_size;
        m_header.ndim = m_ndim;
    }
    HeaderRestore(const HeaderRestore&) = delete;
    HeaderRestore& operator=(const HeaderRestore&) = delete;

private:
    HEADER& m_header;
    std::string m_fileName;
    int m_size;
    int m_ndim;
};

void SavingError(Shell& shell, const std::string& caption, const std::string& text) {
    shell.messageBox(caption, text, MsgButtons::Ok, MsgIcon::Error);
}

// The Save dialog's boxes and the fields they show.
struct SaveBox {
    int id;
    int SAVESTRUCT::*field;
};
// state, click and accept all use this table, so a box without a row reads as -1 and ignores
// clicks. The ASCII box is handled separately because it sets the format.
constexpr SaveBox kSaveBoxes[] = {
    {2401, &SAVESTRUCT::Ts},         {2411, &SAVESTRUCT::Acf},        {2402, &SAVESTRUCT::Wave},
    {2403, &SAVESTRUCT::Entropy},    {2408, &SAVESTRUCT::Fft},        {2409, &SAVESTRUCT::Lja},
    {2404, &SAVESTRUCT::FillFactor}, {2405, &SAVESTRUCT::Prediction}, {2412, &SAVESTRUCT::Sqacf},
    {2407, &SAVESTRUCT::Svd},        {2410, &SAVESTRUCT::Cordim},     {2406, &SAVESTRUCT::Mut_inf},
    {2421, &SAVESTRUCT::MaxLyap},    {2422, &SAVESTRUCT::CorrSum},    {2423, &SAVESTRUCT::MutualHist},
    {2424, &SAVESTRUCT::Fnn},        {2425, &SAVESTRUCT::Rqa},
};

const SaveBox* FindBox(int id) {
    for (const SaveBox& box : kSaveBoxes) {
        if (box.id == id) {
            return &box;
        }
    }
    return nullptr;
}

}  // namespace

std::optional<std::string> QueryFileSystemType(const std::string& directory) {
    struct statfs fs {};
    if (statfs(directory.c_str(), &fs) != 0) {
        return std::nullopt;
    }
    const long type = static_cast<long>(fs.f_type);
    if (type == kIsoMagic) {
        return "iso9660";
    }
    if (type == kUdfMagic) {
        return "udf";
    }
    const std::optional<std::string> mounted = MountTypeOf(directory);
    // The number cannot tell msdos from vfat, so the mounted name decides. Without one the answer
    // is "msdos", which TestFileSystem refuses, while "vfat" passes.
    if (type == kMsdosMagic) {
        return mounted.value_or("msdos");
    }
    return mounted.value_or("unknown");
}

// Returns 0 when writing may go ahead, 1 when the query gave no answer, 2 for msdos, and 3 for
// iso9660 or udf.
int TestFileSystem(const HEADER& header, const FileSystemQuery& query) {
    const std::optional<std::string> type = query(TargetDirectory(header.FileName));
    if (!type) {
        return 1;
    }
    if (*type == "msdos") {
        return 2;
    }
    if (*type == "iso9660" || *type == "udf") {
        return 3;
    }
    return 0;
}

int TestFileSystem(const HEADER& header) { return TestFileSystem(header, QueryFileSystemType); }

std::string ExportBaseName(const std::string& fileName, int format) {
    // The search ignores case but the cut keeps the original spelling: "Run.TS.nld" in the NLD
    // format matches at 3 and gives "Run". With format 1 the text sought is ".TS.ASCII", so the
    // same name stays whole.
    const std::size_t found = Upper(fileName).find(".TS." + Upper(ExtensionWord(format)));
    return found == std::string::npos ? fileName : fileName.substr(0, found);
}

std::string ConverterDestinationName(const std::string& source) {
    if (source.find(".ts") != std::string::npos) {
        return source + ".nld";
    }
    if (source.find("ts.nld") != std::string::npos) {
        return source;
    }
    return source + ".ts.nld";
}

// Returns 1 after the first failure, which shows one message box; files written before it stay in
// place.
int SavetheFunctions(HEADER& header, const PTSSTR& pts, const RESULTSHAPES& shapes, Shell& shell,
                     const FileSystemQuery& query) {
    if (!FileNameFits(header.FileName)) {
        SavingError(shell, "Saving Error", kFileNameTooLongText);
        return 1;
    }
    const int fileSystem = TestFileSystem(header, query);
    if (fileSystem == 2) {
        SavingError(shell, "FAT File System Error",
                    "Don't use a historical file system on this operating system");
        return 1;
    }
    if (fileSystem == 3) {
        SavingError(shell, "File System Error", "Cannot write on CD ROM Drives");
        return 1;
    }
    const SAVESTRUCT saving = header.Saving ? *header.Saving : SAVESTRUCT{};
    const HeaderRestore restore(header);
    // When the series is selected, writing it is itself the test of the target. Otherwise nothing
    // has been tried yet, so a query that gave no answer ends the export here.
    const bool seriesFailed = saving.Ts == 1 ? WriteMatrix(header, pts.TSMatrix, saving.Format,
                                                           "Main time series", false) != 0
                                             : fileSystem == 1;
    if (seriesFailed) {
        SavingError(shell, "Saving Error", "Unable to save the actual time series");
        return 1;
    }
    const std::string base = ExportBaseName(header.FileName, saving.Format);
    const std::string extension = ExtensionWord(saving.Format);
    for (const ExportFile& file : ExportFiles(header, pts, saving, shapes)) {
        if (file.flag != 1) {
            continue;
        }
        HEADER target = header;
        target.FileName = base + file.infix + extension;
        target.Size = file.rows;
        target.ndim = file.columns;
        // The labels name the columns of the series. ColumnNames accepts them whenever their count
        // equals ndim, so 3 series labels would otherwise head the 3 columns of the entropy CSV.
        target.Labels.clear();
        if (WriteMatrix(target, file.matrix, saving.Format, file.title, file.withIndex) != 0) {
            SavingError(shell, "Saving Error", file.failure);
            return 1;
        }
    }
    return 0;
}

int SavetheFunctions(HEADER& header, const PTSSTR& pts, const RESULTSHAPES& shapes, Shell& shell) {
    return SavetheFunctions(header, pts, shapes, shell, QueryFileSystemType);
}

// Clicks change the copy in m_boxes, so the caller's settings stay as they are until accept.
SaveDlgSelection::SaveDlgSelection(const SAVESTRUCT& saving) : m_boxes(saving) {}

int SaveDlgSelection::state(int boxId) const {
    if (boxId == kAsciiBox) {
        return m_ascii;
    }
    const SaveBox* box = FindBox(boxId);
    return box ? m_boxes.*(box->field) : -1;
}

void SaveDlgSelection::click(int boxId, Shell& shell) {
    if (boxId == kAsciiBox) {
        m_ascii = 1 - m_ascii;
        return;
    }
    const SaveBox* box = FindBox(boxId);
    if (!box) {
        return;
    }
    int& state = m_boxes.*(box->field);
    // A field of 2 is locked: the click only beeps and the value stays. Otherwise 1 becomes 0 and
    // a different value becomes 1.
    if (state == 2) {
        shell.beep(400, 100);
    } else {
        state = state == 1 ? 0 : 1;
    }
}

int SaveDlgSelection::accept(SAVESTRUCT& saving) const {
    for (const SaveBox& box : kSaveBoxes) {
        // The test reads the target and not the dialog's copy, so a 2 found there survives and
        // SavetheFunctions goes on skipping that result.
        if (saving.*(box.field) != 2) {
            saving.*(box.field) = m_boxes.*(box.field);
        }
    }
    // A checked ASCII box, 1, selects the text tables; 0 falls to the NLD branch of WriteMatrix.
    saving.Format = m_ascii;
    return 1;
}

}  // namespace kov

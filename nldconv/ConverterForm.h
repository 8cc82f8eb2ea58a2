#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Converter.h"

namespace kov {

// What the dialog sounds after an action.
enum class FormSound {
    None,
    Beep,  // 100 Hz for 100 ms: a refusal
    Note,  // the system's note alarm: a file was written
};

// The texts the dialog shows.
struct FormFields {
    std::string source;       // 2000
    std::string destination;  // 2001
    std::string size;         // 2004
    std::string interval;     // 2005
    std::string message;      // the message line
};

// The dialog "ASCII to NLD Converter" without a window: it keeps the converter's state and the
// texts of the fields, and tells which work to run. Loading and writing may take long, so the
// form hands the CONVERTER out for the work (on another thread) and takes it back with the
// result; meanwhile it is busy and refuses every other action.
class ConverterForm {
public:
    ConverterForm();

    const FormFields& fields() const { return m_fields; }
    bool busy() const { return m_busy; }
    // The folder the file dialogs start in: the source's folder, the current directory at first.
    std::string startFolder() const;

    // The source dialog's answer: a name, or none when cancelled (the current source is read
    // again; with none yet nothing happens). Returns the converter to load with LoadSource.
    std::optional<CONVERTER> sourceChosen(const std::optional<std::string>& chosen);
    // A file dropped on the dialog. Every name (chosen, dropped) beyond the name field (255
    // bytes) is refused with a message rather than cut to another name.
    std::optional<CONVERTER> dropped(const std::string& path);
    // The load's end: the converter back, whether a series was read and the reader's reason.
    void loadFinished(CONVERTER conv, bool read, const std::string& refusal);

    // The destination dialog's answer; none keeps the destination.
    void destinationChosen(const std::optional<std::string>& chosen);

    // "Convert" with the texts of 2004 and 2005 and the format index of 2006. Returns the
    // converter to run Convert on.
    std::optional<CONVERTER> convertRequested(std::string_view sizeText,
                                              std::string_view intervalText, int format);
    // The conversion's end: the message line and the sound.
    FormSound convertFinished(CONVERTER conv, ConvertResult result);

private:
    // A name beyond the name field (255 bytes) is refused with a message, never cut.
    bool nameFits(const std::string& name);
    std::optional<CONVERTER> startLoad(const std::string& source);
    void showSource();

    CONVERTER m_conv;
    FormFields m_fields;
    bool m_busy = false;
};

}  // namespace kov

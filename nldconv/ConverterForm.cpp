/*
 * Keeps the state of the converter's form and decides what each user action may do. The CONVERTER
 * travels: sourceChosen, dropped and convertRequested hand it to the caller, which does the work
 * and returns it through loadFinished or convertFinished. Between the two m_busy is set, m_conv is
 * an empty placeholder and further requests are turned away. An empty optional means there is
 * nothing to do.
 */
#include "ConverterForm.h"

#include <filesystem>
#include <utility>

namespace kov {

ConverterForm::ConverterForm() {
    m_conv.Header.t_sec = 0.0;
    showSource();
}

std::string ConverterForm::startFolder() const {
    std::error_code ec;
    if (m_conv.Header.FileName.empty()) {
        const std::filesystem::path here = std::filesystem::current_path(ec);
        return ec ? std::string(".") : here.string();
    }
    const std::filesystem::path folder =
        std::filesystem::path(m_conv.Header.FileName).parent_path();
    return folder.empty() ? std::string(".") : folder.string();
}

std::optional<CONVERTER> ConverterForm::sourceChosen(const std::optional<std::string>& chosen) {
    if (m_busy) {
        return std::nullopt;
    }
    // A cancelled choice reads the current source again, if there is one.
    if (!chosen) {
        if (m_conv.Header.FileName.empty()) {
            return std::nullopt;
        }
        return startLoad(m_conv.Header.FileName);
    }
    return startLoad(*chosen);
}

std::optional<CONVERTER> ConverterForm::dropped(const std::string& path) {
    return m_busy ? std::nullopt : startLoad(path);
}

bool ConverterForm::nameFits(const std::string& name) {
    if (FileNameFits(name)) {
        return true;
    }
    m_fields.message = kFileNameTooLongText;
    return false;
}

std::optional<CONVERTER> ConverterForm::startLoad(const std::string& source) {
    // Checked before anything changes, so a name that is too long leaves the loaded series in
    // place.
    if (!nameFits(source)) {
        return std::nullopt;
    }
    // The old series goes first, so two never share the memory.
    m_conv.Ts.reset();
    m_conv.Header.FileName = source;
    m_fields.source = source;  // shown while it loads
    m_busy = true;
    m_fields.message.clear();
    // Moves the state out and leaves a fresh CONVERTER, so the form holds no series during the
    // load.
    return std::exchange(m_conv, CONVERTER{});
}

void ConverterForm::loadFinished(CONVERTER conv, bool read, const std::string& refusal) {
    m_conv = std::move(conv);
    m_busy = false;
    // Runs after the move, since it copies the fields from m_conv.
    showSource();
    m_fields.message = read ? std::string() : LoadFailureMessage(m_conv, refusal);
}

void ConverterForm::destinationChosen(const std::optional<std::string>& chosen) {
    // The order matters: chosen is tested before it is dereferenced, and nameFits, which sets the
    // message, runs last.
    if (m_busy || !chosen || !nameFits(*chosen)) {
        return;
    }
    // Convert writes to the name in m_conv, while m_fields holds the one displayed; both must
    // change together.
    m_conv.SaveHeader.FileName = *chosen;
    m_fields.destination = *chosen;
}

std::optional<CONVERTER> ConverterForm::convertRequested(std::string_view sizeText,
                                                         std::string_view intervalText,
                                                         int format) {
    if (m_busy) {
        return std::nullopt;
    }
    // Any value but 1 becomes 0, which keeps the later index into FormatText in range.
    m_conv.format = format == 1 ? 1 : 0;
    m_conv.SaveHeader.Size = LeadingSize(sizeText);
    m_conv.SaveHeader.t_sec = LeadingInterval(intervalText);
    m_busy = true;
    m_fields.message.clear();
    return std::exchange(m_conv, CONVERTER{});
}

FormSound ConverterForm::convertFinished(CONVERTER conv, ConvertResult result) {
    // The series comes back too, so another conversion needs no new load.
    m_conv = std::move(conv);
    m_busy = false;
    m_fields.message = ConvertMessage(result, m_conv);
    return result == ConvertResult::Written ? FormSound::Note : FormSound::Beep;
}

void ConverterForm::showSource() {
    m_fields.source = m_conv.Header.FileName;
    m_fields.destination = m_conv.SaveHeader.FileName;
    m_fields.size = std::to_string(m_conv.Header.Size);
    m_fields.interval = IntervalText(m_conv.Header.t_sec);
}

}  // namespace kov

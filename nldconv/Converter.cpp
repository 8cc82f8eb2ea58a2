#include "Converter.h"

#include <utility>

namespace kov {

bool LoadSource(CONVERTER& conv) {
    conv.SaveHeader.FileName = ConverterDestinationName(conv.Header.FileName);
    conv.Ts.reset();
    SeriesFormat format = SeriesFormat::Nld;
    conv.Ts = LoadNLD(conv.Header, format, ConverterReaderOptions());
    conv.Loaded = true;
    return conv.Ts != nullptr;
}

ConvertResult Convert(CONVERTER& conv) {
    conv.SaveHeader.ndim = conv.Header.ndim;
    if (!conv.Loaded || !conv.Ts) {
        return ConvertResult::NoSeries;
    }
    if (!(conv.SaveHeader.t_sec > 0.0)) {
        return ConvertResult::BadInterval;
    }
    if (conv.SaveHeader.Size < 1 || conv.SaveHeader.Size > conv.Header.Size) {
        return ConvertResult::BadSize;
    }
    NLDWRITEOPTIONS options;
    options.Sample = conv.format == 0 ? NldSample::Byte : NldSample::Double;
    options.ScientificInterval = true;
    options.Report = stdout;
    const std::size_t count = static_cast<std::size_t>(conv.SaveHeader.Size) *
                              static_cast<std::size_t>(conv.SaveHeader.ndim);
    const std::span<const double> values = std::as_const(*conv.Ts).values().first(count);
    return SaveNLD(conv.SaveHeader, values, options) == 0 ? ConvertResult::Written
                                                          : ConvertResult::CannotCreate;
}

}  // namespace kov

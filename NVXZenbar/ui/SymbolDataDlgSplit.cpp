#include "NVXZenbar/ui/SymbolDataDlgSplit.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "NVXZenbar/store/AsciiFormat.h"
#include "NVXZenbar/store/Dates.h"
#include "NVXZenbar/store/FormatCodes.h"
#include "NVXZenbar/store/MbfFloat.h"
#include "winlib/Format.h"
#include "winlib/NumberText.h"

namespace {

// Whether a price written to a file of this format reads back as a price: MetaStock files
// keep their numbers as MBF singles (a narrower range than a float, no tiny values), ASCII
// lines keep the format's decimals, so a tiny price would be read back as a missing one (0).
bool PriceStorable(float price, int format)
{
    if (!std::isfinite(price) || std::fabs(price) > FLT_MAX)
        return false;
    if (price == 0.0f)
        return true;
    if (IsMetaStockFormat(format))
    {
        uint8_t mbf[4];
        IeeeToMbf(price, mbf);
        return MbfToIeee(mbf) == price;
    }
    ASCIIFORMAT layout;
    layout.ApplyPreset(format);
    char text[64];
    FormatPrice(price, layout.decimals, text, sizeof(text));
    return std::strtod(text, nullptr) != 0.0;
}

// The split's new volume, computed in single precision as the split has always done; false
// when it would not fit the volume field.
bool SplitVolume(int32_t volume, float factor, int32_t* out)
{
    const float value = static_cast<float>(volume) / factor;
    if (!(value > -2147483648.0f && value < 2147483648.0f))
        return false;
    *out = static_cast<int32_t>(value);
    return true;
}

std::string Refusal(float factor, const std::string& what)
{
    return winlib::FormatString("A split by %s would %s; no bar was changed.", winlib::FormatGeneral(factor, 7).c_str(),
                                what.c_str());
}

}  // namespace

std::string SplitBarsBefore(PeriodeArray& bars, size_t count, float factor, int format)
{
    if (count > bars.size())
        count = bars.size();
    struct Field
    {
        const char* name;
        float PERIODE::*price;
    };
    const Field prices[] = {
        {"open", &PERIODE::open},
        {"high", &PERIODE::high},
        {"low", &PERIODE::low},
        {"close", &PERIODE::close},
    };
    std::vector<int32_t> volumes(count);
    for (size_t i = 0; i < count; ++i)
    {
        const PERIODE& bar = bars[i];
        const auto day = [&bar] { return FormatDate(bar.day); };
        for (const Field& field : prices)
        {
            const float price = bar.*field.price;
            const float split = price * factor;
            if (!PriceStorable(split, format) || (price != 0.0f && split == 0.0f))
                return Refusal(factor, winlib::FormatString("turn the %s %s of %s into %s, which the price file cannot store",
                                                            field.name, winlib::FormatGeneral(price, 7).c_str(),
                                                            day().c_str(), winlib::FormatGeneral(split, 7).c_str()));
        }
        if (!SplitVolume(bar.volume, factor, &volumes[i]))
            return Refusal(factor, winlib::FormatString("take the volume %ld of %s beyond what the price file can store",
                                                        static_cast<long>(bar.volume), day().c_str()));
        if (bar.volume != 0 && volumes[i] == 0)
            return Refusal(factor, winlib::FormatString("turn the volume %ld of %s into 0", static_cast<long>(bar.volume),
                                                        day().c_str()));
    }
    for (size_t i = 0; i < count; ++i)
    {
        PERIODE& bar = bars[i];
        for (const Field& field : prices)
            bar.*field.price *= factor;
        bar.volume = volumes[i];
        bar.changed = 1;
    }
    return std::string();
}

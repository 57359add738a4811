#pragma once

// Lists of texts among the attributes of an image, in Windows-1252 as files take them.

#include "interfaces/host/attributes.h"

#include <string>
#include <vector>

namespace hx::stream {

struct InstrumentSetting {
    std::string name;
    std::string value;
    /// May be empty.
    std::string unit;
};

/// Empty unless the attribute is an array of texts.
std::vector<std::string> TextList(const api::Attributes& attributes, std::u16string_view name);

/// From the lists of names, values and units. None unless every name has a value.
std::vector<InstrumentSetting> InstrumentSettings(const api::Attributes& attributes);

} // namespace hx::stream

// hx info prints as text what it prints as JSON: the two are written apart, field by field.

#include "platform/base/byte_writer.h"
#include "platform/files/file.h"
#include "tests/imagesets/HxImageSetFileLifLib/lif_builder.h"
#include "tests/support/folders.h"
#include "tests/tools/hx/hx_program.h"

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

#include <algorithm>

namespace hx::test {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

/// A text as the JSON that hx prints would hold it, without its quotes.
std::string Unquoted(const Json& value)
{
    const std::string text = value.dump();
    return value.is_string() ? text.substr(1, text.size() - 2) : text;
}

/// The lines that the text of hx info gives a description: a field to a line, an object or a
/// list of objects under a heading of its key, the items of a list numbered from 0, each level
/// two spaces deeper; null fields and empty arrays and objects left out.
void AppendLines(const Json& fields, const std::string& indent, std::string& out)
{
    for (const auto& [key, value] : fields.items()) {
        if (value.is_null() || value.empty())
            continue;
        if (value.is_object()) {
            out += indent + key + ":\n";
            AppendLines(value, indent + "  ", out);
        } else if (value.is_array() && value.front().is_object()) {
            out += indent + key + ":\n";
            for (std::size_t i = 0; i < value.size(); ++i) {
                out += indent + "  " + std::to_string(i) + ":\n";
                AppendLines(value[i], indent + "    ", out);
            }
        } else {
            out += indent + Unquoted(Json(key)) + ": " + Unquoted(value) + "\n";
        }
    }
}

/// Three one-pixel images, the second with a scale and a unit.
Bytes ThreeDm25Images()
{
    ByteWriter out(ByteOrder::Big);
    for (std::uint8_t i = 0; i < 3; ++i) {
        out.I16(-1).I32(9).U16(1).U16(1).U16(0).U16(6).U8(i);
        if (i == 1)
            out.I16(30).I32(2).I16(2).I16(31).I32(4).F32(0.25F).I16(32).I32(4).F32(0.5F);
    }
    out.I16(0).I32(0);
    return out.Release();
}

/// One-pixel images enough for their text to fill many pieces, which hx writes as each fills.
Bytes ManyDm25Images()
{
    constexpr int kImages = 3000;
    ByteWriter out(ByteOrder::Big);
    for (int i = 0; i < kImages; ++i)
        out.I16(-1).I32(9).U16(1).U16(1).U16(0).U16(6).U8(std::uint8_t(i));
    out.I16(0).I32(0);
    return out.Release();
}

/// A stack of two channels and three Z planes, and a single plane whose name holds quotes and a
/// tab, which the text escapes as JSON does.
Bytes TwoLifElements()
{
    return LifBytes(
        {.elements = {LifStack("stack", "MemBlock_1", 4, 3, 2, 3),
                      LifStack("single &quot;plane&quot;&#9;1", "MemBlock_2", 2, 2, 1, 1)}});
}

/// A time series of 20,000 one-pixel planes over `length` seconds, whose data is the block named.
LifTestElement LifSeriesOver(const std::string& length, const std::string& block = "MemBlock_1")
{
    constexpr int kPoints = 20000;
    LifTestElement series = LifStack("series", block, 1, 1, 1, 1);
    series.dimensions.push_back(
        {.id = 4, .count = kPoints, .length = length, .unit = "s", .bytesInc = 1});
    series.data.resize(kPoints);
    return series;
}

TEST(InfoTextTest, PrintsTheFieldsOfItsJson)
{
    const ScratchFolder folder;
    const std::pair<std::string, Bytes> files[] = {
        {"images.dm", ThreeDm25Images()},
        {"many.dm", ManyDm25Images()},
        {"experiment.lif", TwoLifElements()},
        // Over 1e17 seconds, time points print in more than one piece of text, some as decimals
        // and the later ones with an exponent.
        {"series.lif", LifBytes({.elements = {LifSeriesOver("1e17")}})},
        // Whole thousandths of a second, of one to fifteen digits.
        {"thousandths.lif", LifBytes({.elements = {LifSeriesOver("1000", "MemBlock_1000"),
                                                   LifSeriesOver("3.7e11", "MemBlock_3.7e11")}})},
        // Over a millisecond, with an exponent, then as decimals that begin "0.000", "0.00" and
        // "0.0".
        {"short.lif", LifBytes({.elements = {LifSeriesOver("0.001")}})},
    };
    std::vector<std::string> paths;
    for (const auto& [name, bytes] : files) {
        const fs::path path = folder / name;
        File(path, File::Mode::Create).Write(bytes);
        paths.push_back(path.string());
        const std::string jsonText = Output({"info", path.string(), "--json"});
        const Json json = Json::parse(jsonText);
        EXPECT_EQ(json.dump(2) + "\n", jsonText) << name << ": laid out as the serializer does";
        ASSERT_FALSE(json["sets"].empty()) << name;
        std::string expected;
        AppendLines(json, "", expected);
        EXPECT_EQ(Output({"info", path.string()}), expected) << name;
    }
    // Several files: each under its name, one step deeper, with a blank line between them.
    std::vector<std::string> arguments = {"info", "--json"};
    arguments.insert(arguments.end(), paths.begin(), paths.end());
    const std::string allText = Output(arguments);
    const Json all = Json::parse(allText);
    EXPECT_EQ(all.dump(2) + "\n", allText);
    std::string expected;
    for (const Json& file : all) {
        expected += (expected.empty() ? "" : "\n") + file["file"].get<std::string>() + ":\n";
        AppendLines(file["info"], "  ", expected);
    }
    arguments.erase(std::find(arguments.begin(), arguments.end(), "--json"));
    EXPECT_EQ(Output(arguments), expected);
}

} // namespace
} // namespace hx::test

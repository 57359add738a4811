#include "tools/idlc/compiler/code_writer.h"

#include <algorithm>

namespace hx::idl {

CodeWriter::CodeWriter(std::string_view stem)
{
    Line("// Generated from {}.idl. Do not edit.", stem);
}

void CodeWriter::Blank()
{
    if (!text_.ends_with("\n\n") && !text_.ends_with("{\n"))
        text_ += '\n';
}

void CodeWriter::Doc(std::string_view doc)
{
    if (!doc.empty())
        Blank();
    while (!doc.empty()) {
        const std::string_view line = doc.substr(0, doc.find('\n'));
        // A backslash at the end would continue the comment over the declaration.
        Line("/// {}{}", line, line.ends_with('\\') ? "." : "");
        doc.remove_prefix(std::min(line.size() + 1, doc.size()));
    }
}

void CodeWriter::Includes(const std::set<std::string>& headers)
{
    Blank();
    for (const std::string& header : headers)
        Line("#include \"{}\"", header);
    Blank();
}

void CodeWriter::Close(std::string_view closer)
{
    --depth_;
    Append(closer);
    Blank();
}

void CodeWriter::Append(std::string_view line)
{
    constexpr std::size_t kIndentWidth = 4;
    text_.append(depth_ * kIndentWidth, ' ').append(line) += '\n';
}

} // namespace hx::idl

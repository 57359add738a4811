#pragma once

#include "tools/hx/description_writer.h"

#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace hx::cli {

/// Text kept in pieces of about 64 KB, in order: a long description grows piece by piece rather
/// than by copying all that it holds.
class TextPieces {
public:
    TextPieces() = default;
    /// Text that goes to `file` a piece at a time, as each fills, rather than being held: Flush
    /// writes the rest. A failure to write is an OutputFault.
    explicit TextPieces(std::FILE* file) : file_(file) {}

    /// The piece to append to, a new one once the last is full.
    std::string& Back()
    {
        if (pieces_.empty() || pieces_.back().size() >= kPieceBytes)
            AddPiece();
        return pieces_.back();
    }
    /// Takes the pieces of `text` after its own.
    void Append(TextPieces&& text);
    /// Stops at the first piece that `file` does not take whole, with the system's reason.
    void WriteTo(std::FILE* file) const;
    /// Writes what is held to the file that the text goes to.
    void Flush();

    /// A piece is full from this size.
    static constexpr std::size_t kPieceBytes = 64 * 1024;

private:
    void AddPiece();

    std::vector<std::string> pieces_;
    std::FILE* file_ = nullptr;
};

/// Prints a description one field to a line, each nested object and list under a heading of its
/// key and two spaces deeper, the items of a list numbered from 0 as the options of dump choose
/// them. Fields without a value, and empty arrays and objects, are left out; the heading of an
/// object or list is printed once it holds a field or an item.
class TextWriter final : public DescriptionWriter {
public:
    /// Appends to `out`, each line after `indent` spaces.
    TextWriter(TextPieces& out, std::size_t indent);

    void Value(std::string_view key, Json value) override;
    void Integer(std::string_view key, std::int64_t value) override;
    void Number(std::string_view key, double value) override;
    void Text(std::string_view key, std::string_view text) override;
    void Null(std::string_view key) override;
    void Numbers(std::string_view key, std::span<const double> values) override;
    void BeginObject(std::string_view key) override;
    void EndObject() override;
    void BeginList(std::string_view key) override;
    void BeginItem() override;
    void EndItem() override;
    void EndList() override;

private:
    struct Level {
        std::size_t indent = 0;
        /// Of an object or list whose heading has not been printed yet.
        std::string heading;
        bool headed = true;
        std::size_t items = 0;
    };

    /// Prints the headings of the levels that are open, as the innermost now holds something.
    void Touch();
    std::string& StartLine(std::string_view key);
    void AppendLine(std::string_view key, std::string_view value);
    bool AppendShortLine(std::size_t indent, std::string_view key, std::string_view separator,
                         std::string_view value);
    void AppendHeading(std::size_t indent, std::string_view heading);
    void Open(std::string_view key);
    void Close();

    TextPieces& out_;
    std::vector<Level> levels_;
    /// How many of the levels wait for their heading.
    std::size_t unheaded_ = 0;
};

/// Writes a description as the JSON text that the serializer's dump with an indent of two spaces
/// gives its tree, field by field and without the tree, which for a file of many sets would take
/// several times the memory of its text. The object opens at once; Finish closes it.
class JsonTextWriter final : public DescriptionWriter {
public:
    /// Appends to `out` an object whose closing brace lies `depth` steps in, as that of a value
    /// nested so deep in a tree would.
    JsonTextWriter(TextPieces& out, std::size_t depth);

    void Finish();

    /// The first text that JSON cannot hold, which the serializer would have thrown for; what
    /// follows is written all the same.
    std::exception_ptr Unwritable() const { return unwritable_; }

    void Value(std::string_view key, Json value) override;
    void Integer(std::string_view key, std::int64_t value) override;
    void Number(std::string_view key, double value) override;
    void Text(std::string_view key, std::string_view text) override;
    void Null(std::string_view key) override;
    void Numbers(std::string_view key, std::span<const double> values) override;
    void BeginObject(std::string_view key) override;
    void EndObject() override;
    void BeginList(std::string_view key) override;
    void BeginItem() override;
    void EndItem() override;
    void EndList() override;

private:
    /// Begins the next member of the innermost object or list, after its key if it has one, and
    /// gives its indent.
    std::size_t StartMember(std::optional<std::string_view> key);
    static bool AppendShortStart(std::string& out, bool follows, std::size_t indent,
                                 std::optional<std::string_view> key);
    /// Writes a part of a member, and keeps the first failure of the serializer.
    template <class Write>
    void Keeping(Write&& write);
    void Open(char bracket);
    void Close(char bracket);

    TextPieces& out_;
    std::size_t depth_;
    /// Of each object or list that is open, innermost last: whether it holds a member yet.
    std::vector<bool> filled_;
    std::exception_ptr unwritable_;
};

/// A text as a JSON string, in its quotes, as the serializer writes it.
void AppendJsonText(std::string& out, std::string_view text);

} // namespace hx::cli

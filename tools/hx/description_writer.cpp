/*
 * Walks a JSON object into a writer, and holds the writer that builds such a tree from the same
 * calls. The tree builder's state is a stack of pointers into the tree: each Begin adds a child to
 * the innermost container and pushes it, each End pops it, so the calls must nest.
 */
#include "tools/hx/description_writer.h"

namespace hx::cli {

void WriteFields(DescriptionWriter& writer, const Json& fields)
{
    for (const auto& [key, value] : fields.items()) {
        if (value.is_object()) {
            writer.BeginObject(key);
            WriteFields(writer, value);
            writer.EndObject();
        } else if (value.is_array() && !value.empty() && value.front().is_object()) {
            writer.BeginList(key);
            for (const Json& item : value) {
                // An element that is no object still gets an item, left empty: [{"a":1}, 5] gives
                // {"a":1} and {}.
                writer.BeginItem();
                if (item.is_object())
                    WriteFields(writer, item);
                writer.EndItem();
            }
            writer.EndList();
        } else {
            writer.Value(key, value);
        }
    }
}

void JsonWriter::Value(std::string_view key, Json value)
{
    // A key that is already there keeps its first value, since emplace does not overwrite.
    open_.back()->emplace(key, std::move(value));
}

void JsonWriter::Numbers(std::string_view key, std::span<const double> values)
{
    Json array = Json::array();
    for (const double value : values)
        array.push_back(value);
    Value(key, std::move(array));
}

void JsonWriter::BeginObject(std::string_view key)
{
    open_.push_back(&open_.back()->emplace(key, Json::object()).first.value());
}

void JsonWriter::EndObject()
{
    open_.pop_back();
}

void JsonWriter::BeginList(std::string_view key)
{
    open_.push_back(&open_.back()->emplace(key, Json::array()).first.value());
}

void JsonWriter::BeginItem()
{
    open_.push_back(&open_.back()->emplace_back(Json::object()));
}

void JsonWriter::EndItem()
{
    open_.pop_back();
}

void JsonWriter::EndList()
{
    open_.pop_back();
}

} // namespace hx::cli

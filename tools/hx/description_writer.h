#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace hx::cli {

using Json = nlohmann::ordered_json;

/// Where a description goes, field by field in order: as a JSON tree, as the JSON text of one, or
/// as the lines of text that print it. A file of many sets is described as it is written, with no
/// tree of them all.
class DescriptionWriter {
public:
    virtual ~DescriptionWriter() = default;

    /// A field that is no object and no list of objects: null, a boolean, a number, a text, or
    /// an array of them.
    virtual void Value(std::string_view key, Json value) = 0;
    /// Fields of the commonest kinds, as `Value` writes them: a writer may write them without a
    /// JSON value each, which counts where a file holds many sets.
    virtual void Integer(std::string_view key, std::int64_t value) { Value(key, value); }
    virtual void Number(std::string_view key, double value) { Value(key, value); }
    virtual void Text(std::string_view key, std::string_view text) { Value(key, Json(text)); }
    virtual void Null(std::string_view key) { Value(key, nullptr); }
    /// A field that holds an array of numbers, as `Value` writes it: a series of millions of
    /// them is written as it is read rather than made a tree first.
    virtual void Numbers(std::string_view key, std::span<const double> values) = 0;
    /// A field that holds an object, whose fields follow until `EndObject`.
    virtual void BeginObject(std::string_view key) = 0;
    virtual void EndObject() = 0;
    /// A field that holds a list of objects, each from `BeginItem` to `EndItem`, until `EndList`.
    virtual void BeginList(std::string_view key) = 0;
    virtual void BeginItem() = 0;
    virtual void EndItem() = 0;
    virtual void EndList() = 0;
};

/// Writes each field of a JSON object: an array whose first element is an object as a list.
void WriteFields(DescriptionWriter& writer, const Json& fields);

/// Builds the JSON tree of what is written, into an object that it is given.
class JsonWriter final : public DescriptionWriter {
public:
    explicit JsonWriter(Json& object) : open_{&object} {}

    void Value(std::string_view key, Json value) override;
    void Numbers(std::string_view key, std::span<const double> values) override;
    void BeginObject(std::string_view key) override;
    void EndObject() override;
    void BeginList(std::string_view key) override;
    void BeginItem() override;
    void EndItem() override;
    void EndList() override;

private:
    /// The object or list that is being written, innermost last. Only the innermost grows, so
    /// the others stay where they are.
    std::vector<Json*> open_;
};

} // namespace hx::cli

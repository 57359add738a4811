/*
 * Keeps a flag word, one value of command data and a map of numbered values, and runs command
 * words on them. The interface calls turn exceptions into HRESULTs and hold a recursive lock, so a
 * hook may call back into the store. A command word arrives through put_CommandFlags with a mask
 * of 0 or through DoCommand. It finds its argument in the command data and leaves any answer there
 * for the next read. Words that are not the store's own go to the owner's hooks.
 */
#include "common/commands/command_flags.h"

#include "common/values/arrays.h"
#include "common/values/variant_stream.h"
#include "platform/base/byte_reader.h"
#include "platform/base/byte_writer.h"
#include "platform/base/numeric.h"

#include <ranges>

namespace HXU {
namespace {

constexpr std::uint32_t kMagic = 0xECDA9876;
constexpr std::uint32_t kVersion = 0x00010000;

/// Returns whether the value has a byte form; if not, its record is empty.
bool WriteRecord(hx::ByteWriter& out, const VARIANT& value)
{
    const std::optional<hx::Bytes> record = CHxVariantStream::Save(value);
    out.U32(record ? hx::Narrow<std::uint32_t>(record->size()) : 0);
    if (record)
        out.Append(*record);
    return record.has_value();
}

hx::Variant ReadRecord(hx::ByteReader& in)
{
    return CHxVariantStream::Load(in.Take(in.U32()));
}

} // namespace

HRESULT CHxCommandFlagsData::get_CommandFlags(ULONG mask, ULONG* flags) noexcept
{
    return hx::ToHResult([&] {
        const std::scoped_lock lock(lock_);
        // The hook comes before the read, so that flags it refreshes are the ones returned.
        OnQueryCommandFlags(mask);
        hx::Out(flags) = state_.flags & mask;
    });
}

HRESULT CHxCommandFlagsData::put_CommandFlags(ULONG mask, ULONG value) noexcept
{
    return hx::ToHResult([&] {
        const std::scoped_lock lock(lock_);
        if (mask == 0)
            return RunCommand(value);
        // Taken before the change, since the hook is told the old word as well as the new bits.
        const ULONG oldFlags = state_.flags;
        SetCommandFlags(mask, value);
        OnCommandFlagsChanged(mask, value, oldFlags);
    });
}

HRESULT CHxCommandFlagsData::get_CommandData(VARIANT* data) noexcept
{
    return hx::ToHResult([&] {
        const std::scoped_lock lock(lock_);
        HandOutData(hx::Out(data));
    });
}

HRESULT CHxCommandFlagsData::put_CommandData(const VARIANT& data) noexcept
{
    return hx::ToHResult([&] {
        const std::scoped_lock lock(lock_);
        SetCommandData(hx::Variant::ValueOf(data));
        OnCommandDataChanged(state_.data);
    });
}

HRESULT CHxCommandFlagsData::DoCommand(ULONG command, const VARIANT& data, VARIANT* result) noexcept
{
    // What the three calls of data, command and result do, under one lock and one edge: a storage
    // is asked this way for each of its users and for its levels.
    const std::scoped_lock lock(lock_);
    const HRESULT code = hx::ToHResult([&] {
        // Most commands take no data, as the users of an image storage come and go.
        if (data.vt == VT_EMPTY)
            SetCommandData({});
        else
            SetCommandData(hx::Variant::ValueOf(data));
        // The hook gets the stored value itself and may alter it before the command sees it.
        OnCommandDataChanged(state_.data);
        RunCommand(command);
        HandOutData(hx::Out(result));
    });
    // A failed command must not leave its argument behind for the next reader. The lock is still
    // held here.
    if (FAILED(code))
        SetCommandData({});
    return code;
}

ULONG CHxCommandFlagsData::CommandFlags() const
{
    const std::scoped_lock lock(lock_);
    return state_.flags;
}

hx::Bytes CHxCommandFlagsData::SaveCommandState()
{
    const std::scoped_lock lock(lock_);
    hx::ByteWriter out;
    out.U32(kMagic).U32(kVersion).U32(state_.flags);
    saveSucceeded_ = WriteRecord(out, state_.data);
    out.U32(static_cast<std::uint32_t>(state_.Held().size()));
    for (const auto& [number, element] : state_.Held()) {
        out.I32(number);
        // The &= does not short-circuit, so the record is written even after an earlier one had no
        // byte form.
        saveSucceeded_ &= WriteRecord(out, element);
    }
    return out.Release();
}

void CHxCommandFlagsData::LoadCommandState(hx::ByteSpan bytes)
{
    const std::scoped_lock lock(lock_);
    // Parsing finishes before the assignment, so a throw leaves the old state and the result flag
    // untouched.
    state_ = bytes.empty() ? State{} : ParseState(bytes);
    hasResult_ = false;
}

void CHxCommandFlagsData::CopyCommandState(const CHxCommandFlagsData& source)
{
    // Both locks are taken together, so two stores copying from each other at once cannot
    // deadlock.
    const std::scoped_lock lock(lock_, source.lock_);
    state_ = source.state_;
    hasResult_ = source.hasResult_;
}

void CHxCommandFlagsData::OnQueryCommandFlags(ULONG) {}
void CHxCommandFlagsData::OnCommandFlagsChanged(ULONG, ULONG, ULONG) {}
void CHxCommandFlagsData::OnCommand(ULONG) {}
void CHxCommandFlagsData::OnCommandDataChanged(hx::Variant&) {}

void CHxCommandFlagsData::SetCommandFlags(ULONG mask, ULONG value)
{
    const std::scoped_lock lock(lock_);
    // Only bits inside the mask change: flags 0b1100 with mask 0b0110 and value 0b0010 become
    // 0b1010.
    state_.flags = (state_.flags & ~mask) | (value & mask);
}

void CHxCommandFlagsData::HandOutData(VARIANT& target)
{
    // The exchange clears the mark as it tests it, so a result is moved out once and the next read
    // takes another branch.
    if (std::exchange(hasResult_, false))
        target = std::move(state_.data);
    else if (state_.data.vt == VT_EMPTY)
        target = state_.data.Get(); // a copy of nothing owns nothing
    else
        target = hx::Variant(state_.data);
}

// Reads what SaveCommandState writes: magic, version, flags, the data record, a count, then a
// number and a record for each element.
CHxCommandFlagsData::State CHxCommandFlagsData::ParseState(hx::ByteSpan bytes)
{
    hx::ByteReader in(bytes, hx::ByteOrder::Little, E_INVALIDARG);
    hx::Require(in.U32() == kMagic && in.U32() == kVersion, E_INVALIDARG);
    State state;
    state.flags = in.U32();
    state.data = ReadRecord(in);
    for (std::uint32_t count = in.U32(); count > 0; --count) {
        // Read in a statement of its own, because the arguments of one call have no fixed order of
        // evaluation.
        const LONG number = in.I32();
        if (!state.elements)
            state.elements = std::make_unique<Elements>();
        state.elements->emplace(number, ReadRecord(in));
    }
    return state;
}

CHxCommandFlagsData::State::State(const State& other)
    : flags(other.flags),
      data(other.data),
      elements(other.elements ? std::make_unique<Elements>(*other.elements) : nullptr)
{
}

CHxCommandFlagsData::State& CHxCommandFlagsData::State::operator=(const State& other)
{
    // The copy is made in full before it is moved in, so a failed allocation leaves the target as
    // it was.
    if (this != &other)
        *this = State(other);
    return *this;
}

const CHxCommandFlagsData::Elements& CHxCommandFlagsData::State::Held() const
{
    static const Elements kNone;
    return elements ? *elements : kNone;
}

/// Returns whether the command is one that carries an element number.
bool CHxCommandFlagsData::RunElementCommand(ULONG command)
{
    // The low 12 bits are the element number, 0 to 4095: 0xDECEB005 sets element 5.
    const auto number = static_cast<LONG>(command & DataElementMask);
    switch (command & ~DataElementMask) {
    case DataGet: {
        const auto element = state_.Held().find(number);
        // The caller gets a copy and the element stays; a number that was never set gives a
        // default Variant, not a failure.
        SetCommandResult(element != state_.Held().end() ? element->second : hx::Variant());
        return true;
    }
    // The element takes over the command data by move, so the argument has to be put there first.
    case DataSet:
        if (!state_.elements)
            state_.elements = std::make_unique<Elements>();
        (*state_.elements)[number] = std::move(state_.data);
        return true;
    case DataClear:
        if (state_.elements)
            state_.elements->erase(number);
        return true;
    default:
        return false;
    }
}

// The subtraction is unsigned, so words below the band wrap to large values: 5 gives 0x21316005,
// above the limit of 0x6002. A word inside the band that matches no case still reaches the owner.
void CHxCommandFlagsData::RunCommand(ULONG command)
{
    // The store's own words lie in one narrow band; an owner's command is told from them at once.
    if (command - DataGet > LoadFromBytes - DataGet)
        return RunOwnersCommand(command);
    if (RunElementCommand(command))
        return;
    switch (command) {
    case DataClearAll:
        return state_.elements.reset();
    case DataList:
        // The map is ordered, so the numbers come out ascending.
        return SetCommandResult(hx::SafeArray::From(state_.Held() | std::views::keys));
    case SaveAsBytes:
        // The state is saved before its bytes replace the command data, so they include the data
        // as it was.
        return SetCommandData(MakeArray(SaveCommandState()));
    case SaveAsBytesSucceeded:
        return SetCommandData(saveSucceeded_);
    case LoadFromBytes:
        // The bytes are copied out first, since loading replaces the command data that holds them.
        return LoadCommandState(state_.data.IsMissing() ? hx::Bytes()
                                                        : ToVector<BYTE>(state_.data));
    default:
        RunOwnersCommand(command);
    }
}

void CHxCommandFlagsData::RunOwnersCommand(ULONG command)
{
    OnCommandFlagsChanged(0, command, state_.flags);
    OnCommand(command);
}

} // namespace HXU

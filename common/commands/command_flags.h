#pragma once

#include "platform/automation/variant.h"
#include "platform/base/byte_order.h"

#include <map>
#include <memory>
#include <mutex>

namespace HXU {

/// The command words that every store runs itself. The first three take an element number.
enum StoreCommand : ULONG {
    DataGet = 0xDECEA000,
    DataSet = 0xDECEB000,
    DataClear = 0xDECEC000,
    DataClearAll = 0xDECED000,
    DataList = 0xDECEE000,
    SaveAsBytes = 0xDECF0000,
    SaveAsBytesSucceeded = 0xDECF0001,
    LoadFromBytes = 0xDECF0002,
    DataElementMask = 0xFFF,
};

/// An object's side channel: a word of flags, numbered data elements, and commands that take their
/// argument from the command data and leave their result there.
///
/// The owner derives from it, overrides the hooks that it needs, and forwards its interface's five
/// members. These return the code of a failure as it was raised, without error information.
class CHxCommandFlagsData {
public:
    HRESULT get_CommandFlags(ULONG mask, ULONG* flags) noexcept;
    /// With a mask of 0, `value` is a command word.
    HRESULT put_CommandFlags(ULONG mask, ULONG value) noexcept;
    /// The result of a command is handed out once.
    HRESULT get_CommandData(VARIANT* data) noexcept;
    HRESULT put_CommandData(const VARIANT& data) noexcept;
    HRESULT DoCommand(ULONG command, const VARIANT& data, VARIANT* result) noexcept;

    ULONG CommandFlags() const;

    /// The flags, the command data and the elements. A value that has no byte form is left out in
    /// a way that makes loading fail; the command SaveAsBytesSucceeded tells.
    hx::Bytes SaveCommandState();
    /// No bytes empty the store. A failure leaves it as it was.
    void LoadCommandState(hx::ByteSpan bytes);
    /// Takes over all that another store holds, also the values that have no byte form.
    void CopyCommandState(const CHxCommandFlagsData& source);

protected:
    CHxCommandFlagsData() = default;
    ~CHxCommandFlagsData() = default;

    // Hooks run under the store's lock and may throw.

    /// The flags are about to be read: bring them up to date with SetCommandFlags.
    virtual void OnQueryCommandFlags(ULONG mask);
    /// Also runs, with a mask of 0, before each command of the owner's.
    virtual void OnCommandFlagsChanged(ULONG mask, ULONG value, ULONG oldFlags);
    /// Any command word that is not a StoreCommand.
    virtual void OnCommand(ULONG command);
    virtual void OnCommandDataChanged(hx::Variant& data);

    void SetCommandFlags(ULONG mask, ULONG value);
    const hx::Variant& CommandData() const { return state_.data; }
    /// Sets the command data, which the next reader then takes away.
    void SetCommandResult(hx::Variant result) noexcept
    {
        state_.data = std::move(result);
        hasResult_ = true;
    }
    /// Sets the command data, which stays when it is read.
    void SetCommandData(hx::Variant data) noexcept
    {
        state_.data = std::move(data);
        hasResult_ = false;
    }

private:
    using Elements = std::map<LONG, hx::Variant>;

    struct State {
        ULONG flags = 0;
        hx::Variant data;
        /// Made when the first is set: most stores never hold one, and a file may open a great
        /// many image storages.
        std::unique_ptr<Elements> elements;

        State() = default;
        State(const State& other);
        State& operator=(const State& other);
        State(State&&) noexcept = default;
        State& operator=(State&&) noexcept = default;
        ~State() = default;

        /// Empty where none was ever set.
        const Elements& Held() const;
    };

    static State ParseState(hx::ByteSpan bytes);
    bool RunElementCommand(ULONG command);
    void RunCommand(ULONG command);
    void RunOwnersCommand(ULONG command);
    /// Hands a result out once, and other data as a copy.
    void HandOutData(VARIANT& target);

    mutable std::recursive_mutex lock_;
    State state_;
    bool hasResult_ = false;
    bool saveSucceeded_ = false;
};

} // namespace HXU

#pragma once

// The element of a set that is open for the host's user data while the set is saved.

#include "platform/automation/vartype.h"
#include "platform/xml/xml.h"

namespace hx::imagesets {

/// Open only while the host is told that a set's element is being written; user data at any other
/// time is refused.
class UserDataWindow {
public:
    /// Closes the window again when it ends, whatever the host did.
    class Opening {
    public:
        explicit Opening(UserDataWindow& window) : window_(window) {}
        Opening(const Opening&) = delete;
        Opening& operator=(const Opening&) = delete;
        ~Opening() { window_.element_ = {}; }

    private:
        UserDataWindow& window_;
    };

    /// Opens the window on a set's element, whose children stand at `level`.
    [[nodiscard]] Opening Open(XmlNode element, int level);

    bool IsOpen() const { return bool(element_); }

    /// A new element on a line of its own at the end of the set's element, with the value's type
    /// and the length of its text; E_FAIL when no set is being saved.
    XmlNode WriteUserData(std::u16string_view name, VARTYPE type, std::int32_t length);

    /// Ends the text of a user-data element with the indentation of its level.
    void AppendCurrentIndent(XmlNode& element) const;

private:
    XmlNode element_;
    int level_ = 0;
};

} // namespace hx::imagesets

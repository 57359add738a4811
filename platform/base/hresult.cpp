/*
 * Looks up a short English text for a result code in a fixed table. The Error constructor asks for
 * one when it is given no detail of its own, and falls back to the word "Error" if the answer is
 * empty. The table is constant data, so a lookup allocates nothing, needs no setup and can run
 * from several threads at once.
 */
#include "platform/base/hresult.h"

#include <algorithm>

namespace hx {
namespace {

// One row of the table; SystemMessage matches on the code and hands out the text.
struct Message {
    HRESULT code;
    // Points at a string literal, so the view stays valid for the whole run and callers may keep
    // it.
    std::string_view text;
};

// Rows need no order, because the search is linear, but a code should appear once: the first match
// wins and a later duplicate would never be seen. System errors are keyed by their converted form,
// so ERROR_FILE_NOT_FOUND, 2, is stored as 0x80070002. ERROR_ACCESS_DENIED has no row of its own
// since it converts to 0x80070005, which is E_ACCESSDENIED. STG_E_FILENOTFOUND, 0x80030002, is a
// different code and needs its own row.
constexpr Message kMessages[] = {
    {E_NOTIMPL, "Not implemented"},
    {E_NOINTERFACE, "No such interface supported"},
    {E_POINTER, "Invalid pointer"},
    {E_ABORT, "Operation aborted"},
    {E_FAIL, "Unspecified error"},
    {E_UNEXPECTED, "Unexpected failure"},
    {E_ACCESSDENIED, "Access is denied"},
    {E_HANDLE, "The handle is invalid"},
    {E_OUTOFMEMORY, "Not enough memory"},
    {E_INVALIDARG, "The parameter is incorrect"},
    {CLASS_E_NOAGGREGATION, "The class does not support aggregation"},
    {CLASS_E_CLASSNOTAVAILABLE, "The library does not serve the class"},
    {REGDB_E_READREGDB, "The registry could not be read"},
    {REGDB_E_WRITEREGDB, "The registry could not be written"},
    {REGDB_E_CLASSNOTREG, "Class not registered"},
    {CO_E_CLASSSTRING, "Invalid class string"},
    {CO_E_DLLNOTFOUND, "The library of the class could not be loaded"},
    {CO_E_ERRORINDLL, "The library is not a COM server"},
    {CONNECT_E_NOCONNECTION, "No such connection"},
    {CONNECT_E_ADVISELIMIT, "No more sinks can be connected"},
    {CONNECT_E_CANNOTCONNECT, "The sink lacks the event interface"},
    {DISP_E_UNKNOWNINTERFACE, "Unknown interface"},
    {DISP_E_MEMBERNOTFOUND, "Member not found"},
    {DISP_E_PARAMNOTFOUND, "Parameter not found"},
    {DISP_E_TYPEMISMATCH, "Type mismatch"},
    {DISP_E_UNKNOWNNAME, "Unknown name"},
    {DISP_E_NONAMEDARGS, "No named arguments"},
    {DISP_E_BADVARTYPE, "Bad variable type"},
    {DISP_E_EXCEPTION, "Exception occurred"},
    {DISP_E_OVERFLOW, "Out of present range"},
    {DISP_E_BADINDEX, "Invalid index"},
    {DISP_E_ARRAYISLOCKED, "The array is locked"},
    {DISP_E_BADPARAMCOUNT, "Invalid number of parameters"},
    {DISP_E_PARAMNOTOPTIONAL, "Parameter not optional"},
    {DISP_E_DIVBYZERO, "Division by zero"},
    {TYPE_E_INVDATAREAD, "The type library is damaged"},
    {TYPE_E_UNSUPFORMAT, "Unsupported type library format"},
    {TYPE_E_REGISTRYACCESS, "The type library's registration could not be accessed"},
    {TYPE_E_LIBNOTREGISTERED, "Library not registered"},
    {TYPE_E_INVALIDSTATE, "The type library is incomplete"},
    {TYPE_E_WRONGTYPEKIND, "Wrong kind of type"},
    {TYPE_E_ELEMENTNOTFOUND, "Element not found"},
    {TYPE_E_AMBIGUOUSNAME, "Ambiguous name"},
    {TYPE_E_NAMECONFLICT, "The name already exists in the library"},
    {TYPE_E_DUPLICATEID, "Duplicate member identifier"},
    {TYPE_E_IOERROR, "The type library could not be read or written"},
    {TYPE_E_CANTLOADLIBRARY, "The type library could not be loaded"},
    {STG_E_INVALIDFUNCTION, "Unable to perform the requested operation"},
    {STG_E_FILENOTFOUND, "The file or element could not be found"},
    {STG_E_PATHNOTFOUND, "The path could not be found"},
    {STG_E_ACCESSDENIED, "Access is denied"},
    {STG_E_INVALIDPOINTER, "Invalid pointer"},
    {STG_E_SEEKERROR, "The position could not be set"},
    {STG_E_WRITEFAULT, "Writing failed"},
    {STG_E_READFAULT, "Reading failed"},
    {STG_E_FILEALREADYEXISTS, "The file or element already exists"},
    {STG_E_INVALIDPARAMETER, "Invalid parameter"},
    {STG_E_MEDIUMFULL, "There is not enough disk space"},
    {STG_E_INVALIDHEADER, "The file is not a valid compound file"},
    {STG_E_INVALIDNAME, "The name is not valid"},
    {STG_E_INVALIDFLAG, "Invalid flag"},
    {STG_E_REVERTED, "The object has ceased to exist"},
    {STG_E_DOCFILECORRUPT, "The compound file is damaged"},
    {STG_E_DOCFILETOOLARGE, "The compound file is too large"},
    {HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), "The file could not be found"},
    {HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND), "The path could not be found"},
    {HRESULT_FROM_WIN32(ERROR_TOO_MANY_OPEN_FILES), "Too many files are open"},
    {HRESULT_FROM_WIN32(ERROR_INVALID_DATA), "The data is invalid"},
    {HRESULT_FROM_WIN32(ERROR_WRITE_FAULT), "Writing failed"},
    {HRESULT_FROM_WIN32(ERROR_READ_FAULT), "Reading failed"},
    {HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION), "The file is in use"},
    {HRESULT_FROM_WIN32(ERROR_HANDLE_EOF), "Reached the end of the file"},
    {HRESULT_FROM_WIN32(ERROR_FILE_EXISTS), "The file exists"},
    {HRESULT_FROM_WIN32(ERROR_DISK_FULL), "There is not enough space on the disk"},
    {HRESULT_FROM_WIN32(ERROR_INVALID_NAME), "The file name is not valid"},
    {HRESULT_FROM_WIN32(ERROR_ARITHMETIC_OVERFLOW), "A size is too large"},
};

} // namespace

std::string_view SystemMessage(HRESULT code)
{
    // The projection compares only the code member of each row. Searching an array yields a plain
    // pointer, equal to the end of the array when nothing matches.
    const auto* found = std::ranges::find(kMessages, code, &Message::code);
    // The end pointer must not be dereferenced, so it is tested first. S_OK and S_FALSE have no
    // row and give an empty text, as an unknown code does.
    return found == std::end(kMessages) ? std::string_view() : found->text;
}

} // namespace hx

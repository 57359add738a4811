#pragma once

// Records in VARIANTs. arrays.h has the typed forms.

#include "common/values/element_type.h"
#include "platform/automation/record_info.h"

namespace HXU {

/// The description of an extended type, from the host's registered type library.
IRecordInfo& RecordInfoOfType(VARTYPE type);

/// The description of the record, or of the records in the array, that a value holds.
hx::ComPtr<IRecordInfo> GetRecordInfo(const VARIANT& value);

/// The extended code of a record, or VT_RECORD. With `fromStructure`, a foreign record of 2, 3, 4
/// or 6 fields of one number type passes for the point, rectangle or box of that layout.
VARTYPE TypeOfRecord(IRecordInfo& record, bool fromStructure);

/// Makes `target` hold copies of `count` records, or zeroed ones when `data` is null. A single
/// record becomes a scalar unless `forceArray` is set.
void CreateRecordArray(VARIANT& target, VARTYPE type, const void* data, std::size_t count,
                       bool forceArray);

/// Makes `target` hold a copy of one record, or a zeroed one when `data` is null.
void MakeRecordVariant(VARIANT& target, const void* data, IRecordInfo* record);

} // namespace HXU

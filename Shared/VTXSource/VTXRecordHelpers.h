#pragma once

#include <map>
#include <string>
#include <vector>

#include "VTXDictionary.h"
#include "VTXSerializableClass.h"

namespace Veltrix {

// mergeFrom building blocks: take the other record's member only when it is set.
inline void MergeMember(VTXLong& dst, VTXLong src) { if (!IsUnset(src)) dst = src; }
inline void MergeMember(float& dst, float src) { if (!IsUnset(src)) dst = src; }
inline void MergeMember(double& dst, double src) { if (!IsUnset(src)) dst = src; }
inline void MergeMember(std::string& dst, const std::string& src) { if (!src.empty()) dst = src; }
inline void MergeMember(boost::logic::tribool& dst, boost::logic::tribool src)
{
    if (!boost::logic::indeterminate(src))
        dst = src;
}
template <class T>
void MergeMember(std::vector<T>& dst, const std::vector<T>& src)
{
    if (!src.empty())
        dst = src;
}

// A child is merged into the record's own child, never replaced.
inline void MergeChild(const CVTXSerializablePtr& dst, const CVTXSerializablePtr& src)
{
    if (dst)
        dst->mergeFrom(src.get());
}

// Assignment copies into the record's own child so children are never shared.
// A missing own child is created; a missing source child empties ours.
inline void AssignChild(CVTXSerializablePtr& dst, const CVTXSerializablePtr& src, VTXCreator creator)
{
    if (!src) {
        dst.reset();
        return;
    }
    if (!dst)
        dst.reset(creator());
    dst->copyFrom(src.get());
}

// Deep copy of a child (a new record of the same class as created by `creator`).
inline CVTXSerializablePtr CloneChild(const CVTXSerializablePtr& src, VTXCreator creator)
{
    if (!src)
        return CVTXSerializablePtr();
    CVTXSerializablePtr copy(creator());
    copy->copyFrom(src.get());
    return copy;
}

// Equality of two tri-states where an unset side matches anything.
inline bool TriboolMatches(boost::logic::tribool a, boost::logic::tribool b)
{
    if (boost::logic::indeterminate(a) || boost::logic::indeterminate(b))
        return true;
    return bool(a) == bool(b);
}

// Equality of two tri-states as stored values (indeterminate equals only indeterminate).
inline bool TriboolSame(boost::logic::tribool a, boost::logic::tribool b)
{
    if (boost::logic::indeterminate(a) || boost::logic::indeterminate(b))
        return boost::logic::indeterminate(a) && boost::logic::indeterminate(b);
    return bool(a) == bool(b);
}

}  // namespace Veltrix

namespace Veltrix {

// A configuration text for a whole record: a set replaces the record (its
// defaults, then the text, so a key the text leaves out is cleared), an update
// takes only the keys the text gives. A text that does not load changes
// nothing, is named shortly on standard error and gives 1.
template <class Record>
int ApplyConfigText(Record& record, bool replace, const std::string& text)
{
    Record scratch;
    if (replace)
        scratch.setDefaults();
    else
        scratch = record;
    if (scratch.getDictionary()->LoadFromOutsideString(text) != 0)
        return 1;
    record = scratch;
    return 0;
}

}  // namespace Veltrix

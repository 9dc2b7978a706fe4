#pragma once

#include "VTXPlistEncoding.h"
#include "VTXSerializableClass.h"

namespace Veltrix {

// Helpers for records whose children are numbered maps or lists of child
// records of one class T (T has a default constructor and operator=).

// A new T holding a copy of `src`; null when `src` is not a T.
template <class T>
boost::shared_ptr<T> CopyOfChild(const CVTXSerializablePtr& src)
{
    const T* s = dynamic_cast<const T*>(src.get());
    if (!s)
        return boost::shared_ptr<T>();
    boost::shared_ptr<T> copy(new T());
    *copy = *s;
    return copy;
}

// Replaces `dst` by new copies of the children of `src`, under the same numbers.
template <class T>
void AssignNumbered(VTXLongToObjectMap& dst, const VTXLongToObjectMap& src)
{
    if (&dst == &src)
        return;
    VTXLongToObjectMap out;
    for (const auto& e : src) {
        if (boost::shared_ptr<T> copy = CopyOfChild<T>(e.second))
            out[e.first] = copy;
    }
    dst.swap(out);
}

// Merges by number: an existing child merges the other's, a missing one is
// inserted as a copy; children only `dst` has stay.
template <class T>
void MergeNumbered(VTXLongToObjectMap& dst, const VTXLongToObjectMap& src)
{
    if (&dst == &src)
        return;
    for (const auto& e : src) {
        auto it = dst.find(e.first);
        if (it != dst.end() && it->second) {
            it->second->mergeFrom(e.second.get());
        } else if (boost::shared_ptr<T> copy = CopyOfChild<T>(e.second)) {
            dst[e.first] = copy;
        }
    }
}

// Every child of `a` has an equal child under the same number in `b`. With
// `sameSize` the two maps must also hold as many entries.
template <class T>
bool NumberedEqual(const VTXLongToObjectMap& a, const VTXLongToObjectMap& b, bool sameSize)
{
    if (sameSize && a.size() != b.size())
        return false;
    for (const auto& e : a) {
        auto it = b.find(e.first);
        if (it == b.end())
            return false;
        if (e.second == it->second)
            continue;
        const T* x = dynamic_cast<const T*>(e.second.get());
        const T* y = dynamic_cast<const T*>(it->second.get());
        if (!x || !y || !(*x == *y))
            return false;
    }
    return true;
}

// Replaces `dst` by new copies of the records of `src`, in order.
template <class T>
void AssignList(VTXObjectList& dst, const VTXObjectList& src)
{
    if (&dst == &src)
        return;
    VTXObjectList out;
    out.reserve(src.size());
    for (const auto& e : src) {
        if (boost::shared_ptr<T> copy = CopyOfChild<T>(e))
            out.push_back(copy);
    }
    dst.swap(out);
}

// Same length and the very same child objects in the same order.
inline bool SameObjects(const VTXObjectList& a, const VTXObjectList& b) { return a == b; }

// Runs setDefaults of every child of a map or list.
inline void DefaultEachChild(const VTXLongToObjectMap& children)
{
    for (const auto& e : children)
        if (e.second)
            e.second->setDefaults();
}
inline void DefaultEachChild(const VTXObjectList& children)
{
    for (const auto& e : children)
        if (e)
            e->setDefaults();
}

// Typed access to a child that the record creates itself and never replaces.
template <class T>
T& ChildAs(const CVTXSerializablePtr& child)
{
    return static_cast<T&>(*child);
}

}  // namespace Veltrix

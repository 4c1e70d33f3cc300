// Intrusive reference counting. Nodes, actions and textures derive from Ref
// and are held through Ptr<T>; a raw pointer taken from the tree can always
// be turned back into a Ptr, which is what keeps a node alive while one of
// its own callbacks removes it from its parent.
#pragma once

#include <cstddef>
#include <utility>

namespace eng {

class Ref {
public:
    Ref() = default;
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    virtual ~Ref() = default;

    void retain() const { ++refs_; }
    void release() const {
        if (--refs_ == 0) delete this;
    }
    int referenceCount() const { return refs_; }

private:
    mutable int refs_ = 0;
};

template <class T>
class Ptr {
public:
    Ptr() = default;
    Ptr(std::nullptr_t) {}
    Ptr(T* p) : p_(p) { if (p_) p_->retain(); }
    Ptr(const Ptr& o) : p_(o.p_) { if (p_) p_->retain(); }
    Ptr(Ptr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    template <class U>
    Ptr(const Ptr<U>& o) : p_(o.get()) { if (p_) p_->retain(); }
    ~Ptr() { if (p_) p_->release(); }

    Ptr& operator=(Ptr o) noexcept { std::swap(p_, o.p_); return *this; }

    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    operator T*() const { return p_; }

private:
    T* p_ = nullptr;
};

template <class T, class... Args>
Ptr<T> make(Args&&... args) {
    return Ptr<T>(new T(std::forward<Args>(args)...));
}

}  // namespace eng

#pragma once
#include <memory>

namespace rb {

// Liveness flag shared between an object and every handle to it; the object clears it when removed.
struct Anchor {
    bool alive = true;
};

// Base of everything a handle can point to (objects and components).
class Object {
public:
    Object() : anchor_(std::make_shared<Anchor>()) {}
    // A copy is a new object: it gets its own anchor, never the original's.
    Object(const Object&) : anchor_(std::make_shared<Anchor>()) {}
    Object& operator=(const Object&) { return *this; }
    virtual ~Object() { anchor_->alive = false; }

    bool IsAlive() const { return anchor_->alive; }
    const std::shared_ptr<Anchor>& anchor() const { return anchor_; }

protected:
    void MarkRemoved() { anchor_->alive = false; }

private:
    std::shared_ptr<Anchor> anchor_;
};

// A handle to an object that may be removed: it reads as null once the object is gone, never dangles.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : anchor_(p ? p->anchor() : nullptr), ptr_(p) {}
    template <class U>
    Ref(const Ref<U>& other) : Ref(static_cast<T*>(other.get())) {}

    T* get() const { return anchor_ && anchor_->alive ? ptr_ : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }
    void reset() { anchor_.reset(); ptr_ = nullptr; }

private:
    std::shared_ptr<Anchor> anchor_;
    T* ptr_ = nullptr;
};

}  // namespace rb

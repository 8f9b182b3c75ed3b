#pragma once
// Event handlers with an identity. std::function cannot be compared, but installing a conversion
// handler must know whether the "same" handler is already in place, so every handler carries an
// id: bound methods and plain functions get one from their code (and object), other callables a
// fresh one that travels with their copies.
#include <atomic>
#include <cstdint>
#include <functional>
#include <type_traits>
#include <utility>

namespace tesk {

struct THandlerId {
    const void* code = nullptr;   // tag of a function or method; null for anonymous callables
    const void* object = nullptr; // object a method is bound to
    uint64_t serial = 0;          // unique per anonymous callable; 0 for code-based ids

    friend bool operator==(const THandlerId&, const THandlerId&) = default;
};

namespace detail {
template <auto Fn>
struct CodeTag {
    static constexpr char tag = 0;
};
inline uint64_t NextHandlerSerial() {
    static std::atomic<uint64_t> counter{0};
    return ++counter;
}
} // namespace detail

template <class Sig>
class THandler;

template <class R, class... A>
class THandler<R(A...)> {
public:
    THandler() = default;
    THandler(std::nullptr_t) {}
    // Any callable; it gets an identity of its own that its copies share.
    template <class F,
              class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, THandler> &&
                                       !std::is_same_v<std::decay_t<F>, std::nullptr_t> &&
                                       std::is_invocable_r_v<R, F&, A...>>>
    THandler(F&& fn) : fn_(std::forward<F>(fn)), id_{nullptr, nullptr, detail::NextHandlerSerial()} {}
    // A callable with an explicit identity.
    THandler(std::function<R(A...)> fn, THandlerId id) : fn_(std::move(fn)), id_(id) {}

    explicit operator bool() const { return static_cast<bool>(fn_); }
    const THandlerId& Id() const { return id_; }
    // True when both are unassigned or both carry the same identity.
    bool SameCode(const THandler& other) const {
        return static_cast<bool>(fn_) == static_cast<bool>(other.fn_) && (!fn_ || id_ == other.id_);
    }
    R operator()(A... args) const { return fn_(std::forward<A>(args)...); }

private:
    std::function<R(A...)> fn_;
    THandlerId id_{};
};

// A plain (or static member) function as a handler; its identity is the function itself.
template <auto Fn>
struct TFunctionHandler {
    template <class R, class... A>
    operator THandler<R(A...)>() const {
        return THandler<R(A...)>([](A... args) -> R { return Fn(std::forward<A>(args)...); },
                                 THandlerId{&detail::CodeTag<Fn>::tag, nullptr, 0});
    }
};
template <auto Fn>
TFunctionHandler<Fn> MakeHandler() {
    return {};
}

// A method bound to an object; two handlers are the same when method and object are.
template <auto Method, class C>
struct TMethodHandler {
    C* object;
    template <class R, class... A>
    operator THandler<R(A...)>() const {
        C* obj = object;
        return THandler<R(A...)>([obj](A... args) -> R { return (obj->*Method)(std::forward<A>(args)...); },
                                 THandlerId{&detail::CodeTag<Method>::tag, obj, 0});
    }
};
template <auto Method, class C>
TMethodHandler<Method, C> BindHandler(C* object) {
    return {object};
}

} // namespace tesk

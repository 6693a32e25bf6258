// A non-owning reference to a callable, for callbacks that run within the call that receives them
// and must not allocate (a std::function copies a capturing lambda to the heap).
#pragma once

#include <memory>
#include <type_traits>
#include <utility>

namespace CX
{

template <class Signature>
class Function_ref;

template <class Result, class... Arguments>
class Function_ref<Result(Arguments...)>
{
public:
    // The callable must outlive every call through the reference.
    template <class Callable, class = std::enable_if_t<!std::is_same_v<std::decay_t<Callable>, Function_ref>>>
    Function_ref(Callable&& callable)
        : object_(const_cast<void*>(static_cast<const void*>(std::addressof(callable)))),
          call_([](void* object, Arguments... arguments) -> Result {
              return (*static_cast<std::remove_reference_t<Callable>*>(object))(std::forward<Arguments>(arguments)...);
          })
    {
    }

    Result operator()(Arguments... arguments) const { return call_(object_, std::forward<Arguments>(arguments)...); }

private:
    void* object_;
    Result (*call_)(void*, Arguments...);
};

} // namespace CX

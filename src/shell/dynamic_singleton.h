// Dynamic_singleton<T>: the one instance of the main window, the about box and each panel,
// made on first use; when it is destroyed (a panel closed), the next use makes a fresh one.
#pragma once

namespace CX
{

template <class T>
class Dynamic_singleton
{
public:
    Dynamic_singleton(const Dynamic_singleton&) = delete;
    Dynamic_singleton& operator=(const Dynamic_singleton&) = delete;

    // The instance, made with new when there is none. While the first T is still being
    // constructed (its constructor reports a failure, say), the result is null rather than
    // a second T.
    static T* instance()
    {
        if (instance_ == nullptr && !constructing_) {
            constructing_ = true;
            try {
                T* made = new T;
                instance_ = made;
                base_ = made;
            } catch (...) {
                constructing_ = false;
                throw;
            }
            constructing_ = false;
        }
        return instance_;
    }
    // The instance when there is one, else null; never makes one.
    static T* existing() { return instance_; }

protected:
    Dynamic_singleton() = default;
    // A T made directly (not through instance()) leaves the instance alone.
    ~Dynamic_singleton()
    {
        if (base_ == this) {
            instance_ = nullptr;
            base_ = nullptr;
        }
    }

private:
    static inline T* instance_ = nullptr;
    static inline const Dynamic_singleton* base_ = nullptr;
    static inline bool constructing_ = false;
};

} // namespace CX

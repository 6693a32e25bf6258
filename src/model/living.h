// The lifecycle of owned model objects (atoms, bonds, interactions, monitors): each knows its
// owner, is first marked erased and dies only at its owner's request.
#pragma once

namespace CX
{

class Living
{
public:
    virtual ~Living() = default;
    // Deletes the object unless it has an owner other than the requester.
    virtual void die(const void* requester) = 0;
    // Deletes the object whatever its owner.
    virtual void die() = 0;
    virtual const void* owner() const = 0;
    virtual void* owner() = 0;
    virtual void set_owner(void* owner) = 0;
    virtual bool is_alive() const = 0;
    virtual bool is_erased() const = 0;
    virtual void set_erased(bool erased) = 0;
};

class Living_frame : public Living
{
public:
    void die(const void* requester) override;
    void die() override;
    const void* owner() const override { return owner_; }
    void* owner() override { return owner_; }
    void set_owner(void* owner) override { owner_ = owner; }
    bool is_alive() const override { return !erased_; }
    bool is_erased() const override { return erased_; }
    void set_erased(bool erased) override { erased_ = erased; }

private:
    void* owner_ = nullptr;
    bool erased_ = false;
};

} // namespace CX

#pragma once

// Blocks of memory behind one interface: resizable heap blocks and fixed page-aligned ones.

#include "platform/base/guid.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace hx::dm {

inline constexpr GUID kObjectExtensionId = Guid("F76CB776-760A-4F63-8D4D-318FB4151D58");
inline constexpr GUID kBufferId = Guid("B2D71CA7-0E9F-45BE-99AE-831106005F3E");

/// An object that may be asked for its extensions.
class I_ObjectExtension {
public:
    virtual ~I_ObjectExtension() = default;
    /// `self` is a shared reference to this object; the result shares its ownership, or is empty.
    virtual std::shared_ptr<I_ObjectExtension>
    QueryExtension(const std::shared_ptr<I_ObjectExtension>& self, const GUID& id) = 0;
};

/// A block of bytes. Locks nest; a resizable buffer changes size only while unlocked.
class I_Buffer : public virtual I_ObjectExtension {
public:
    using Visitor = std::function<void(std::uint8_t*)>;
    using ConstVisitor = std::function<void(const std::uint8_t*)>;

    virtual std::uint8_t* Lock() = 0;
    virtual void Unlock() = 0;
    virtual bool IsLocked() const = 0;
    virtual bool IsResizable() const = 0;
    virtual std::uint64_t GetSize() const = 0;
    virtual void Resize(std::uint64_t size) = 0;
    /// Hands the data from `offset` on to the visitor, locked for its call.
    virtual void VisitData(std::uint64_t offset, const Visitor& visitor) = 0;
    virtual void VisitConstData(std::uint64_t offset, const ConstVisitor& visitor) = 0;
    virtual bool IsHandleBased() const { return false; }
    virtual bool IsEmpty() const { return false; }
    virtual void CheckValid(bool /*allowEmpty*/) const {}

    std::shared_ptr<I_ObjectExtension>
    QueryExtension(const std::shared_ptr<I_ObjectExtension>& self, const GUID& id) override;
};

/// Holds a buffer locked for its scope, also when an exception passes.
class BufferLock {
public:
    explicit BufferLock(I_Buffer& buffer) : buffer_(buffer), data_(buffer.Lock()) {}
    BufferLock(const BufferLock&) = delete;
    BufferLock& operator=(const BufferLock&) = delete;
    ~BufferLock() { buffer_.Unlock(); }

    std::uint8_t* Data() const { return data_; }

private:
    I_Buffer& buffer_;
    std::uint8_t* data_;
};

/// Heap memory, resizable; a buffer without memory locks to null.
class HandleBuffer final : public I_Buffer {
public:
    HandleBuffer() = default;
    explicit HandleBuffer(std::uint64_t size);
    HandleBuffer(const HandleBuffer&) = delete;
    HandleBuffer& operator=(const HandleBuffer&) = delete;
    ~HandleBuffer() override;

    std::uint8_t* Lock() override;
    void Unlock() override;
    bool IsLocked() const override { return numLocks_ != 0; }
    bool IsResizable() const override { return true; }
    std::uint64_t GetSize() const override { return size_; }
    void Resize(std::uint64_t size) override;
    void VisitData(std::uint64_t offset, const Visitor& visitor) override;
    void VisitConstData(std::uint64_t offset, const ConstVisitor& visitor) override;
    bool IsHandleBased() const override { return true; }
    bool IsEmpty() const override { return memory_ == nullptr; }
    void CheckValid(bool allowEmpty) const override;

private:
    std::uint8_t* memory_ = nullptr;
    std::uint64_t size_ = 0;
    std::uint32_t numLocks_ = 0;
};

/// Page-aligned memory of a fixed size.
class PageAlignedBuffer final : public I_Buffer {
public:
    explicit PageAlignedBuffer(std::uint64_t size);
    PageAlignedBuffer(const PageAlignedBuffer&) = delete;
    PageAlignedBuffer& operator=(const PageAlignedBuffer&) = delete;
    ~PageAlignedBuffer() override;

    std::uint8_t* Lock() override;
    void Unlock() override { --numLocks_; }
    bool IsLocked() const override { return numLocks_ != 0; }
    bool IsResizable() const override { return false; }
    std::uint64_t GetSize() const override { return size_; }
    void Resize(std::uint64_t size) override;
    void VisitData(std::uint64_t offset, const Visitor& visitor) override;
    void VisitConstData(std::uint64_t offset, const ConstVisitor& visitor) override;

private:
    std::uint64_t size_;
    std::uint8_t* memory_;
    std::uint32_t numLocks_ = 0;
};

inline constexpr std::uint64_t kPageSize = 4096;

std::shared_ptr<I_Buffer> CreateHandleBuffer(std::uint64_t size);
std::shared_ptr<I_Buffer> CreateEmptyHandleBuffer();
std::shared_ptr<I_Buffer> CreatePageAlignedBuffer(std::uint64_t size);

} // namespace hx::dm

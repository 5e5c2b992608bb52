#pragma once
// Memory for many shared objects made together and mostly dropped together (the records of
// a list read at once), cut from a few large blocks instead of one allocation each. Dropping
// such a list then returns a block per some hundred objects to the allocator rather than
// every object on its own, which spares the allocator from merging and re-splitting freed
// memory object by object.
//
// Every object keeps its block alive through its shared pointer's control block, which is
// cut from the same block; a block is freed with the last object made in it. An object kept
// after the others were dropped therefore keeps its block (at most `blockSize` bytes) and
// nothing more; the arena itself may go first. One arena is used by one thread at a time;
// the objects it made may be shared, kept and dropped on any thread.
#include <cstddef>
#include <memory>
#include <new>
#include <utility>

namespace corvella::platform {

class SharedBlockArena {
 public:
  static constexpr std::size_t kDefaultBlockSize = 64 * 1024;

  explicit SharedBlockArena(std::size_t blockSize = kDefaultBlockSize) : blockSize_(blockSize) {}

  // A T made with `args` whose memory, with its control block, lies in the arena's current
  // block (a new one when the current has no room left). A T larger than a block gets memory
  // of its own.
  template <class T, class... Args>
  std::shared_ptr<T> makeShared(Args&&... args) {
    static_assert(alignof(T) <= alignof(std::max_align_t), "over-aligned types are not cut from blocks");
    makeRoom(sizeof(T) + kControlBlockRoom);
    return std::allocate_shared<T>(Allocator<T>(current_), std::forward<Args>(args)...);
  }

 private:
  // Room a control block needs besides its object (the counts, the allocator, padding).
  static constexpr std::size_t kControlBlockRoom = 64;

  class Block {
   public:
    explicit Block(std::size_t size) : memory_(static_cast<std::byte*>(::operator new(size))), size_(size) {}
    ~Block() { ::operator delete(memory_); }
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;

    std::size_t room() const { return size_ - used_; }
    // `size` bytes aligned for any object, or none when the block has no room for them.
    void* take(std::size_t size) {
      constexpr std::size_t align = alignof(std::max_align_t);
      const std::size_t start = (used_ + align - 1) / align * align;
      if (start > size_ || size > size_ - start) return nullptr;
      used_ = start + size;
      return memory_ + start;
    }
    bool holds(const void* p) const {
      const auto* byte = static_cast<const std::byte*>(p);
      return byte >= memory_ && byte < memory_ + size_;
    }

   private:
    std::byte* memory_;
    std::size_t size_;
    std::size_t used_ = 0;
  };

  // Cuts from one block; memory the block had no room for comes from the heap and goes back
  // there. Each copy keeps the block alive.
  template <class T>
  class Allocator {
   public:
    using value_type = T;
    explicit Allocator(std::shared_ptr<Block> block) : block_(std::move(block)) {}
    template <class U>
    Allocator(const Allocator<U>& other) : block_(other.block_) {}

    T* allocate(std::size_t n) {
      if (void* p = block_->take(n * sizeof(T))) return static_cast<T*>(p);
      return static_cast<T*>(::operator new(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t) {
      if (!block_->holds(p)) ::operator delete(p);
      // Memory in the block is freed with the block.
    }
    template <class U>
    bool operator==(const Allocator<U>& other) const {
      return block_ == other.block_;
    }

   private:
    template <class U>
    friend class Allocator;
    std::shared_ptr<Block> block_;
  };

  void makeRoom(std::size_t size) {
    if (current_ && (current_->room() >= size || size > blockSize_)) return;
    current_ = std::make_shared<Block>(blockSize_);
  }

  std::size_t blockSize_;
  std::shared_ptr<Block> current_;
};

}  // namespace corvella::platform

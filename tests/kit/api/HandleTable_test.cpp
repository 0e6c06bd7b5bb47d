// The set of live handles: membership through growth and removals, and questions answered
// while other threads add and remove handles.

#include "HandleTable.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Heap blocks, as handles are.
std::vector<std::unique_ptr<long>> Blocks(size_t count)
{
    std::vector<std::unique_ptr<long>> blocks;
    for (size_t i = 0; i < count; ++i) {
        blocks.push_back(std::make_unique<long>(0));
    }
    return blocks;
}

TEST(HandleTable, HoldsWhatWasAddedAndNotRemovedThroughGrowth)
{
    Kit::HandleTable table;
    const auto blocks = Blocks(5000);  // many times the first table
    for (const auto& block : blocks) {
        table.Add(block.get());
    }
    for (size_t i = 0; i < blocks.size(); i += 2) {
        table.Remove(blocks[i].get());
    }
    long other = 0;
    EXPECT_FALSE(table.Contains(nullptr));
    EXPECT_FALSE(table.Contains(&other));
    for (size_t i = 0; i < blocks.size(); ++i) {
        ASSERT_EQ(i % 2 == 1, table.Contains(blocks[i].get())) << i;
    }
    // removed slots are taken again
    for (size_t i = 0; i < blocks.size(); i += 2) {
        table.Add(blocks[i].get());
    }
    for (const auto& block : blocks) {
        ASSERT_TRUE(table.Contains(block.get()));
    }
}

TEST(HandleTable, ThreadsFindTheirHandlesWhileOthersComeAndGo)
{
    Kit::HandleTable table;
    const auto mine = Blocks(8);
    for (const auto& block : mine) {
        table.Add(block.get());
    }
    std::atomic<bool> done{false};
    std::atomic<int> misses{0};
    std::vector<std::thread> readers;
    for (const auto& block : mine) {
        readers.emplace_back([&table, &done, &misses, handle = block.get()] {
            while (!done.load()) {
                if (!table.Contains(handle)) {
                    ++misses;
                }
            }
        });
    }
    for (int round = 0; round < 20; ++round) {
        const auto passing = Blocks(1000);  // grows the table on the first rounds
        for (const auto& block : passing) {
            table.Add(block.get());
        }
        for (const auto& block : passing) {
            table.Remove(block.get());
        }
    }
    done = true;
    for (std::thread& reader : readers) {
        reader.join();
    }
    EXPECT_EQ(0, misses.load());
}

}  // namespace

/*
 * Checks that ProductTitle gives one fixed text and that eight threads calling it get the same
 * storage, by comparing data pointers, not characters.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "base/ProductTitle.h"

TEST(ProductTitle, OneTextForEveryCaller)
{
    EXPECT_EQ(ProductTitle(), "MekvoraSuite 1.01.06 (Linux x64)");
    std::vector<const char*> seen(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = ProductTitle().data(); });
    for (auto& t : threads)
        t.join();
    for (const char* p : seen)
        EXPECT_EQ(p, ProductTitle().data());
}

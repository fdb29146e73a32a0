// Node block allocator: reuse of kept blocks, the bound on what a thread keeps,
// and blocks that move between threads or outlive them (the leak checker of
// the sanitizer run sees anything lost).
#include "base/xml_node_pool.h"

#include "tests/base/xml_test_util.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

TEST(XmlNodePool, KeptBlockComesBackZeroFilled)
{
    xml_node_pool_trim();
    XMLN* node = xml_node_alloc();
    ASSERT_NE(nullptr, node);
    node->name = "x";
    node->data_len = 7;
    node->closed = 1;
    node->first_child = node;
    xml_node_release(node);
    EXPECT_EQ(1, t_xml_node_pool.count);

    XMLN* again = xml_node_alloc();
    EXPECT_EQ(node, again); // the block just kept is handed out first
    EXPECT_EQ(nullptr, again->name);
    EXPECT_EQ(0, again->data_len);
    EXPECT_EQ(0, again->closed);
    EXPECT_EQ(nullptr, again->first_child);
    EXPECT_EQ(nullptr, again->next);
    EXPECT_EQ(0, t_xml_node_pool.count);
    xml_node_release(again);
    xml_node_pool_trim();
    EXPECT_EQ(0, t_xml_node_pool.count);
    EXPECT_EQ(nullptr, t_xml_node_pool.head);
}

TEST(XmlNodePool, ThreadKeepsAtMostTheBound)
{
    xml_node_pool_trim();
    std::vector<XMLN*> nodes;
    for (int i = 0; i < XML_NODE_POOL_MAX_KEPT + 500; i++)
        nodes.push_back(xml_node_alloc());
    for (XMLN* node : nodes)
        xml_node_release(node);
    EXPECT_EQ(XML_NODE_POOL_MAX_KEPT, t_xml_node_pool.count);
    xml_node_pool_trim();
}

TEST(XmlNodePool, TreesMoveBetweenThreadsAndThreadsEnd)
{
    const std::string text = "<r a=\"1\"><x>1</x><y b=\"2\"/><z><w>t</w></z></r>";
    // Trees parsed here are freed on other threads and the other way round;
    // every worker ends with blocks kept, which its end must free.
    for (int round = 0; round < 4; round++) {
        std::vector<vxtest::ParsedXml*> mine;
        for (int i = 0; i < 20; i++)
            mine.push_back(new vxtest::ParsedXml(text));
        std::vector<std::thread> workers;
        std::vector<vxtest::ParsedXml*> theirs[4];
        for (int t = 0; t < 4; t++) {
            workers.emplace_back([&, t] {
                for (int i = 0; i < 5; i++)
                    delete mine[t * 5 + i];
                for (int i = 0; i < 50; i++) {
                    vxtest::ParsedXml local(text);
                    ASSERT_NE(nullptr, local.root());
                }
                for (int i = 0; i < 10; i++)
                    theirs[t].push_back(new vxtest::ParsedXml(text));
            });
        }
        for (std::thread& w : workers)
            w.join();
        for (auto& list : theirs) {
            for (vxtest::ParsedXml* xml : list) {
                EXPECT_NE(nullptr, xml->root());
                delete xml;
            }
        }
    }
}

} // namespace

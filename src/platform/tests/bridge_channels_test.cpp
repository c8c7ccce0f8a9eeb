/*
 * Tests BridgeChannels and MainQueue against a fake main loop. A Bridge owns a queue that counts
 * its wake-ups and channels that record each message reaching the page as "msg <channel>#<index>
 * <payload>". The tests check that channel messages and posted answers keep queue order, that
 * indices count from zero per channel, that a page replacement closes earlier channels, and which
 * JSON values are channel markers.
 */
#include "platform/bridge_channels.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace quillpad {
namespace {

// Stands in for the main loop: the test drains the queue itself.
struct Bridge {
  std::atomic<int> wakes{0};
  // WakesOncePerBatch reads this count to check that several posts before a drain cause one wake.
  MainQueue queue{[this] { ++wakes; }};
  std::vector<std::string> page;  // what reached the page, in order
  BridgeChannels channels{queue, [this](const ChannelMessage& m) {
                            page.push_back("msg " + std::to_string(m.channel_id) + "#" +
                                           std::to_string(m.index) + " " + m.payload);
                          }};
};

// A marker is an object holding kMarkerKey with the channel number: marker(7) gives channel 7.
Json marker(std::uint64_t id) { return Json{{BridgeChannels::kMarkerKey, id}}; }

TEST(BridgeChannels, MessagesSentBeforeAnAnswerArriveBeforeItInIndexOrder) {
  Bridge bridge;
  std::shared_ptr<Channel> channel = bridge.channels.channel_from(marker(7));
  ASSERT_NE(channel, nullptr);
  // A task on a worker thread streams, then answers through the same queue.
  std::thread worker([&] {
    for (int i = 0; i < 50; ++i) EXPECT_TRUE(channel->send(std::to_string(i)));
    bridge.queue.post([&] { bridge.page.push_back("answer"); });
  });
  // Joining before the drain means all 51 posts are already queued. The drain must then deliver
  // messages 0 to 49 and then the answer.
  worker.join();
  bridge.queue.drain();
  ASSERT_EQ(bridge.page.size(), 51u);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(bridge.page[i], "msg 7#" + std::to_string(i) + " " + std::to_string(i));
  EXPECT_EQ(bridge.page.back(), "answer");
}

TEST(BridgeChannels, AnAnswerGivenOnTheMainThreadFollowsTheMessagesSentBeforeIt) {
  Bridge bridge;
  std::shared_ptr<Channel> channel = bridge.channels.channel_from(marker(2));
  EXPECT_TRUE(channel->send("\"first\""));
  EXPECT_TRUE(channel->send("\"second\""));
  // run_after_queued delivers the queued messages to the page before the answer, with no separate
  // drain.
  bridge.queue.run_after_queued([&] { bridge.page.push_back("answer"); });
  EXPECT_EQ(bridge.page, (std::vector<std::string>{"msg 2#0 \"first\"", "msg 2#1 \"second\"", "answer"}));
}

TEST(BridgeChannels, ConcurrentSendersKeepIndicesInQueueOrder) {
  Bridge bridge;
  std::shared_ptr<Channel> channel = bridge.channels.channel_from(marker(1));
  std::vector<std::thread> senders;
  for (int t = 0; t < 4; ++t) {
    senders.emplace_back([&] {
      for (int i = 0; i < 200; ++i) channel->send("null");
    });
  }
  for (auto& s : senders) s.join();
  bridge.queue.drain();
  ASSERT_EQ(bridge.page.size(), 800u);
  // Four senders interleave freely, yet the page sees indices 0 to 799 in order, so an index is
  // given in the same order the message is queued.
  for (std::size_t i = 0; i < bridge.page.size(); ++i) EXPECT_EQ(bridge.page[i], "msg 1#" + std::to_string(i) + " null");
}

TEST(BridgeChannels, AChannelOfAnEarlierPageLoadIsClosed) {
  Bridge bridge;
  std::shared_ptr<Channel> old_channel = bridge.channels.channel_from(marker(3));
  EXPECT_TRUE(old_channel->send("\"queued\""));
  bridge.channels.page_replaced();
  EXPECT_FALSE(old_channel->send("\"late\""));
  std::shared_ptr<Channel> fresh = bridge.channels.channel_from(marker(3));
  EXPECT_TRUE(fresh->send("\"new\""));
  bridge.queue.drain();
  // The message queued before the reload is dropped too; the new page's
  // channel numbering starts over.
  EXPECT_EQ(bridge.page, std::vector<std::string>{"msg 3#0 \"new\""});
}

TEST(BridgeChannels, OnlyChannelMarkersAreChannels) {
  Bridge bridge;
  for (const Json& value : {Json(5), Json("x"), Json::object(), Json{{"__quillpadChannel", "1"}},
                            Json{{"__quillpadChannel", -1}}, Json{{"other", 1}}}) {
    EXPECT_EQ(bridge.channels.channel_from(value), nullptr) << value.dump();
  }
}

TEST(MainQueue, WakesOncePerBatch) {
  Bridge bridge;
  bridge.queue.post([] {});
  bridge.queue.post([] {});
  EXPECT_EQ(bridge.wakes, 1);
  bridge.queue.drain();
  bridge.queue.post([] {});
  EXPECT_EQ(bridge.wakes, 2);
}

}  // namespace
}  // namespace quillpad

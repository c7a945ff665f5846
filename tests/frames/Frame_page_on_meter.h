#pragma once
// A frame page (TUserFrame or a page derived from it) on a frame node of a
// meter tree whose meter is the test meter (its object list read), with a
// page host that counts the workers' end messages. The frame gets its rows
// before the page is made and bound to the node, which is also the node of
// the page's operations.

#include <functional>
#include <memory>
#include <string>

#include "../e2e/E2e_support.h"
#include "Frame_user.h"
#include "Meter_tree.h"
#include "Page_test_support.h"
#include "Qt_test_app.h"

namespace frame_test {

template <class Page>
struct FramePageOnMeter {
    bool app = (TestApp(), true);
    e2e::PageSession s;
    page_test::TestPageHost host;
    TMeterTree tree;
    TFrameElement* frame = nullptr;
    TMeterNode* meter = nullptr;
    TMeterNode* node = nullptr;
    std::unique_ptr<Page> page;

    FramePageOnMeter(const std::string& title, int32_t type, const std::function<void(TFrameElement&)>& rows,
                     QSize size) {
        frame = s.profile.Frames.Add(std::make_unique<TFrameElement>());
        frame->Title = title;
        frame->Type = type;
        frame->Flags = kFrameEnabled;
        rows(*frame);
        meter = AddNode(tree, nullptr, kNodeMeter, {}, 0, {}, &s.profile);
        node = AddNode(tree, meter, static_cast<int16_t>(type), {}, 0, TNodeElement(frame), &s.profile);
        page = std::make_unique<Page>(nullptr, 100);
        host.receiver.page = page.get();
        page->SetNode(node);
        page->ActiveNode = node;
        page->resize(size);
        page->show();
    }
    ~FramePageOnMeter() { page.reset(); }

    TValueListModel& Model() { return page->ValueList->Model(); }
    // Runs Read or Write of the page and waits for its end message.
    bool Run(int (TUserFrame::*operation)()) {
        const int ends = host.receiver.ends;
        if (((*page).*operation)() != 0) return false;
        return page_test::WaitFor([&] { return host.receiver.ends == ends + 1; });
    }
};

}  // namespace frame_test

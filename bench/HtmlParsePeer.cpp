// libxml2's HTML parser alone, as the peer of the device's page text.
#include "bench/HtmlParsePeer.h"

#include <benchmark/benchmark.h>

#include <libxml/HTMLparser.h>
#include <libxml/parserInternals.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace Bench {

namespace {

// What the handlers add up, so that the parse has a result the compiler must keep.
struct Counts {
    long elements = 0;
    long characters = 0;
};

// The handlers are given the parser context. Its _private points at the Counts that BareHtmlParse
// sets.
Counts& CountsOf(void* context) { return *static_cast<Counts*>(static_cast<htmlParserCtxtPtr>(context)->_private); }
void OnStart(void* context, const xmlChar*, const xmlChar**) { ++CountsOf(context).elements; }
void OnEnd(void*, const xmlChar*) {}
void OnCharacters(void* context, const xmlChar*, int length) { CountsOf(context).characters += length; }

struct Source {
    const char* at;
    const char* end;
};

// The input reader: copies up to `length` bytes from where the source stands and moves it on. It
// gives 0 once the page is used up, which ends the input. A negative length is taken as 0.
int Read(void* context, char* to, int length)
{
    Source& source = *static_cast<Source*>(context);
    const std::size_t count = std::min(static_cast<std::size_t>(std::max(length, 0)),
                                       static_cast<std::size_t>(source.end - source.at));
    std::memcpy(to, source.at, count);
    source.at += count;
    return static_cast<int>(count);
}

int Close(void*) { return 0; }

struct ContextFree {
    void operator()(htmlParserCtxtPtr ctxt) const { htmlFreeParserCtxt(ctxt); }
};

}  // namespace

double BareHtmlParse(std::string_view page)
{
    const auto start = std::chrono::steady_clock::now();
    std::unique_ptr<htmlParserCtxt, ContextFree> ctxt(htmlNewParserCtxt());
    if (!ctxt || !ctxt->sax) throw std::runtime_error("libxml2 made no parser");
    Source source{page.data(), page.data() + page.size()};
    xmlParserInputBufferPtr buffer = xmlParserInputBufferCreateIO(&Read, &Close, &source, XML_CHAR_ENCODING_NONE);
    // If no stream can be made, the buffer is freed here. Once a stream holds the buffer, the
    // context frees it.
    xmlParserInputPtr input = buffer ? xmlNewIOInputStream(ctxt.get(), buffer, XML_CHAR_ENCODING_NONE) : nullptr;
    if (!input) {
        if (buffer) xmlFreeParserInputBuffer(buffer);
        throw std::runtime_error("libxml2 took no input");
    }
    inputPush(ctxt.get(), input);
    Counts counts;
    xmlSAXHandler& sax = *ctxt->sax;
    // Every handler is cleared first, so only the counting ones below are called.
    sax = xmlSAXHandler{};
    sax.startElement = &OnStart;
    sax.endElement = &OnEnd;
    sax.characters = &OnCharacters;
    sax.cdataBlock = &OnCharacters;
    sax.ignorableWhitespace = &OnCharacters;
    sax.initialized = 1;
    // Points at a local that outlives the parse, which ends within this call.
    ctxt->_private = &counts;
    // Recovery lets malformed markup be read on, with no error or warning output and no network
    // access.
    htmlCtxtUseOptions(ctxt.get(), HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
    htmlParseDocument(ctxt.get());
    benchmark::DoNotOptimize(counts);
    // Taken before the context is freed at the function's end, so the free is outside the measured
    // time.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // No element at all means the page was not read, and a time from that parse would mean
    // nothing.
    if (counts.elements == 0) throw std::runtime_error("libxml2 read no element of the page");
    return seconds;
}

}  // namespace Bench

// A page parsed by libxml2's HTML parser, with the diagnostics it gave and XPath text queries.
#pragma once

#include <libxml/HTMLparser.h>
#include <libxml/xpath.h>

#include <memory>
#include <string>
#include <vector>

// Parses a page with libxml2's HTML parser, with network access turned off, and answers XPath
// queries with the text content of the selected nodes. The constructor sends libxml2's structured
// errors into diagnostics_ only while the parse runs, then removes the handler. Parsed() tells
// whether a document came back at all.
class ParsedHtml {
public:
    explicit ParsedHtml(const std::string& html)
    {
        // The handler is set before the read and cleared right after it, so the only errors
        // collected are this parse's, and later calls don't write into this object's vector.
        xmlSetStructuredErrorFunc(&diagnostics_, &ParsedHtml::Collect);
        doc_.reset(htmlReadMemory(html.data(), static_cast<int>(html.size()), "page.html", "UTF-8", HTML_PARSE_NONET));
        xmlSetStructuredErrorFunc(nullptr, nullptr);
    }

    const std::vector<std::string>& Diagnostics() const { return diagnostics_; }
    bool Parsed() const { return doc_ != nullptr; }

    // The text content of every node the path selects.
    std::vector<std::string> Texts(const char* path) const
    {
        std::vector<std::string> texts;
        std::unique_ptr<xmlXPathContext, decltype(&xmlXPathFreeContext)> context(xmlXPathNewContext(doc_.get()),
                                                                                 &xmlXPathFreeContext);
        std::unique_ptr<xmlXPathObject, decltype(&xmlXPathFreeObject)> result(
            xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(path), context.get()), &xmlXPathFreeObject);
        // An expression that fails to evaluate, or gives no node set, yields an empty vector
        // rather than an error.
        if (!result || !result->nodesetval) return texts;
        for (int i = 0; i < result->nodesetval->nodeNr; ++i) {
            xmlChar* content = xmlNodeGetContent(result->nodesetval->nodeTab[i]);
            // A null content is kept as an empty string, so the result has one entry per selected
            // node, in node-set order.
            texts.emplace_back(content ? reinterpret_cast<const char*>(content) : "");
            xmlFree(content);
        }
        return texts;
    }

private:
    static void Collect(void* sink, xmlErrorPtr error)
    {
        // A missing error or message is recorded as "?", so each reported problem still adds one
        // entry.
        static_cast<std::vector<std::string>*>(sink)->push_back(error && error->message ? error->message : "?");
    }

    struct DocFree {
        void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
    };
    std::unique_ptr<xmlDoc, DocFree> doc_;
    std::vector<std::string> diagnostics_;
};

/*
 * Reads an XML description file with libxml2 into a flat TXmlDocument: the document element, its
 * element children, and whether it has any non-blank child node. Before parsing, read installs two
 * scoped guards. One collects parser errors for an exception, and the other limits external
 * entities and DTDs to the description's folder and the installation folder. Both replace
 * process-wide libxml2 hooks and restore them on destruction, so reads must not overlap. A refused
 * entity, a failed parse and a failed DTD validation are checked in that order, and each ends in
 * EXmlError.
 */
#include "TXmlDocument.h"

#include "EXmlError.h"
#include "FileLookup.h"
#include "OrtaUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <libxml/parser.h>
#include <libxml/valid.h>
#include <libxml/xmlerror.h>
#include <memory>

namespace {

// Collects what libxml2 reports while one file is read, instead of printing it.
class XmlErrorCollector {
public:
    // The handler is global to libxml2 and the destructor clears it, so the collector must outlive
    // the parse it watches.
    XmlErrorCollector() { xmlSetStructuredErrorFunc(this, &XmlErrorCollector::collect); }
    ~XmlErrorCollector() { xmlSetStructuredErrorFunc(nullptr, nullptr); }
    XmlErrorCollector(const XmlErrorCollector&) = delete;
    XmlErrorCollector& operator=(const XmlErrorCollector&) = delete;

    // When nothing was collected, the caller's fallback text is thrown.
    [[noreturn]] void raise(const QString& fallback) const {
        throw EXmlError(m_messages.isEmpty() ? fallback : m_messages.join(QLatin1Char('\n')));
    }

private:
    static void collect(void* self, xmlErrorPtr error) {
        // Warnings are dropped; errors and fatal errors are kept.
        if (!error || error->level == XML_ERR_WARNING)
            return;
        QString message = QString::fromUtf8(error->message).trimmed();
        // A known file gets a prefix such as a.xml:12: before the message.
        if (error->file)
            message =
                QStringLiteral("%1:%2: %3").arg(QString::fromUtf8(error->file)).arg(error->line).arg(message);
        static_cast<XmlErrorCollector*>(self)->m_messages << message;
    }

    QStringList m_messages;
};

// External entities and DTDs a document names are read only from its own folder or the
// installation folder: a description must not make the program read any other local file.
class EntityFence {
public:
    explicit EntityFence(const QString& documentPath) {
        // The state is static because the loader callback receives no user pointer. Each
        // construction resets the allowed roots and the refused list.
        s_allowed = {QFileInfo(documentPath).absoluteDir().canonicalPath()};
        s_refused.clear();
        // The installation folder is added only when installPath is non-empty and resolves to an
        // existing folder; canonicalPath is empty for a missing one.
        const QString installation = QDir(resolvePath(installPath())).canonicalPath();
        if (!installation.isEmpty() && installPath().size() > 0)
            s_allowed << installation;
        // The previous loader is kept both to restore it later and to do the actual loading of
        // allowed files.
        m_previous = xmlGetExternalEntityLoader();
        s_default = m_previous;
        xmlSetExternalEntityLoader(&EntityFence::load);
    }
    ~EntityFence() { xmlSetExternalEntityLoader(m_previous); }
    EntityFence(const EntityFence&) = delete;
    EntityFence& operator=(const EntityFence&) = delete;

private:
    static xmlParserInputPtr load(const char* url, const char* id, xmlParserCtxtPtr context) {
        const QString requested = QString::fromUtf8(url ? url : "");
        const QString path =
            QFileInfo(requested.startsWith(QLatin1String("file://")) ? requested.mid(7) : requested)
                .canonicalFilePath();
        for (const QString& root : s_allowed) {
            // The appended slash keeps a sibling such as /opt/app2 from matching the root
            // /opt/app.
            if (!path.isEmpty() && !root.isEmpty() && path.startsWith(root + QLatin1Char('/')))
                return s_default(url, id, context);
        }
        // The refused name is recorded and null is returned. read checks this list after parsing
        // and throws even when a document was produced.
        s_refused << requested;
        return nullptr;
    }

public:
    // What the document named and was not given.
    const QStringList& refused() const { return s_refused; }

private:
    static inline QStringList s_allowed;
    static inline QStringList s_refused;
    static inline xmlExternalEntityLoader s_default = nullptr;
    xmlExternalEntityLoader m_previous;
};

struct DocumentDeleter {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};

QString fromXml(const xmlChar* text) {
    return text ? QString::fromUtf8(reinterpret_cast<const char*>(text)) : QString();
}

bool isBlankText(const xmlNode* node) {
    // Only whitespace-only text or CDATA counts as blank; comments and other node kinds never do.
    return (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) && xmlIsBlankNode(node);
}

TXmlElement toElement(xmlDoc* doc, const xmlNode* node) {
    TXmlElement element;
    element.name = fromXml(node->name);
    for (const _xmlAttr* a = node->properties; a; a = a->next) {
        // The final argument 1 substitutes entity references in the value, and the returned copy
        // is freed here.
        xmlChar* value = xmlNodeListGetString(doc, a->children, 1);
        element.attributes.append({fromXml(a->name), fromXml(value)});
        xmlFree(value);
    }
    return element;
}

} // namespace

bool TXmlDocument::read(const QString& fileName, TXmlDocument& document) {
    const QString path = resolvePath(fileName);
    // A missing path or a directory gives false before any libxml2 hook is touched.
    if (!QFileInfo(path).isFile())
        return false;
    XmlErrorCollector errors;
    // The fence is declared after the collector, so it is destroyed first and restores the loader
    // before the error hook.
    const EntityFence fence(path);
    const QByteArray nativePath = QFile::encodeName(path);
    // The parser substitutes entities itself, under its limits on amplification; a declared DTD
    // also gives its default attribute values.
    std::unique_ptr<xmlDoc, DocumentDeleter> doc(xmlReadFile(
        nativePath.constData(), nullptr,
        XML_PARSE_NOBLANKS | XML_PARSE_DTDLOAD | XML_PARSE_DTDATTR | XML_PARSE_NOENT | XML_PARSE_NONET));
    // This check comes before the null-document check, so a refused file is reported even when the
    // parse also failed.
    if (!fence.refused().isEmpty())
        throw EXmlError(QStringLiteral("%1: файл %2 вне папки описания и папки программы не читается")
                            .arg(path, fence.refused().first()));
    if (!doc)
        errors.raise(QStringLiteral("%1: документ XML не разобран").arg(path));
    // Validation runs only when the document has an internal or external DTD subset.
    if (doc->intSubset || doc->extSubset) {
        xmlValidCtxtPtr validation = xmlNewValidCtxt();
        const int valid = xmlValidateDocument(validation, doc.get());
        // The context is freed before the result is examined, because raise throws.
        xmlFreeValidCtxt(validation);
        if (!valid)
            errors.raise(QStringLiteral("%1: документ не соответствует своему DTD").arg(path));
    }
    const xmlNode* root = xmlDocGetRootElement(doc.get());
    // A document without a document element returns false, as a missing file does.
    if (!root)
        return false;
    document.root = toElement(doc.get(), root);
    // The output is changed only past every failure point, so a false return or an exception
    // leaves it as it was.
    document.children.clear();
    document.rootHasChildNodes = false;
    for (const xmlNode* child = root->children; child; child = child->next) {
        // Any non-blank node, such as a comment, sets the flag, but only elements become children.
        if (!isBlankText(child))
            document.rootHasChildNodes = true;
        if (child->type == XML_ELEMENT_NODE)
            document.children.push_back(toElement(doc.get(), child));
    }
    return true;
}

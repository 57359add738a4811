/*
 * Builds the declarations of a file from its tokens by recursive descent. A statement starts with
 * a shared heading of doc comment and attributes, and the keyword after it picks the routine that
 * fills in the declaration just appended to the file. Properties and methods that return their
 * value are rewritten on the spot into plain HRESULT methods, so later stages meet one form of
 * method. Names of types and constants stay as spelled here and are bound by the resolver.
 */
#include "tools/idlc/compiler/parser.h"

#include "tools/idlc/compiler/expression.h"

namespace hx::idl {
namespace {

/// Turns `T F(...)` into `HRESULT F(..., [out, retval] T* name)`.
void MoveResultToParameter(Method& method, std::string name)
{
    // The result type is copied before it is overwritten. `long Add(long a)` with the name
    // `retval` ends as `HRESULT Add(long a, [out, retval] long* retval)`, while a void method
    // gains no parameter.
    Parameter parameter{{std::move(name), method.where}, method.result};
    method.result = {"HRESULT", method.where};
    if (parameter.type.IsPlain("void"))
        return;
    ++parameter.type.pointers;
    parameter.attributes.Add("out", method.where);
    parameter.attributes.Add("retval", method.where);
    method.parameters.push_back(std::move(parameter));
}

/// The accessors of a property, which is given as a function from its indices to its value.
void AppendAccessors(Method property, std::vector<Method>& methods)
{
    // The original attributes are kept aside because the choice of setters below needs them after
    // they are stripped from the copies. Without the stripping, an accessor could carry two kinds
    // at once.
    const Attributes given = property.attributes;
    for (const char* name : {"readonly", "propget", "propput", "propputref"})
        property.attributes.Remove(name);

    Method getter = property;
    getter.attributes.Add("propget", property.where);
    MoveResultToParameter(getter, "value");
    methods.push_back(std::move(getter));

    Method setter = property;
    // The new value follows the indices as the last parameter and is passed as declared, without
    // the extra pointer that the getter's has.
    setter.parameters.push_back({{"value", property.where}, property.result});
    setter.result = {"HRESULT", property.where};
    const auto appendSetter = [&](const char* kind) {
        methods.emplace_back(setter).attributes.Add(kind, property.where);
    };
    // With none of these attributes a property gets a getter and `propput`. `readonly` alone
    // leaves just the getter, `propputref` alone replaces the plain setter, and `propput` with
    // `propputref` yields both setters.
    if (given.Has("propput") || !(given.Has("readonly") || given.Has("propputref")))
        appendSetter("propput");
    if (given.Has("propputref"))
        appendSetter("propputref");
}

/// The value of an enumerator that is given none: one more than its predecessor's.
Expression NextEnumeratorValue(const std::vector<Field>& earlier, const Location& where)
{
    using enum Expression::Kind;
    if (earlier.empty())
        return {Literal, where, "0", std::int64_t{0}};
    // The predecessor is referred to by name because its value is not computed until the resolver
    // runs. In `enum { A = 5, B }`, B becomes the expression A + 1, which later gives 6.
    const Expression previous{Name, where, earlier.back().name};
    const Expression one{Literal, where, "1", std::int64_t{1}};
    return {Operation, where, "+", {}, {previous, one}};
}

class Parser {
public:
    Parser(SourceFile& file, std::string_view source)
        : file_(file), tokens_(Tokenize(file.path, source))
    {
    }

    void Run()
    {
        while (!tokens_.AtEnd())
            ParseStatement();
    }

private:
    void ParseStatement()
    {
        // The routines for braced bodies and for `cpp_quote` stop at the closing bracket, so the
        // semicolon that usually follows is taken here as an empty statement.
        if (tokens_.Accept(";"))
            return;
        if (tokens_.Accept("import"))
            return ParseImports();

        // The heading has to be read before the keyword is known, so the entry is created first
        // and gets its kind afterwards.
        Declaration& declaration = file_.declarations.emplace_back(Declaration{ParseHeading()});
        // The address of the file is stored, so the SourceFile must stay in place while its
        // declarations are in use.
        declaration.file = &file_;
        if (tokens_.Accept("library"))
            ParseLibrary(declaration);
        else if (tokens_.Accept("interface"))
            ParseInterface(declaration, DeclarationKind::Interface);
        else if (tokens_.Accept("dispinterface"))
            ParseInterface(declaration, DeclarationKind::Dispinterface);
        else if (tokens_.Accept("coclass"))
            ParseCoclass(declaration);
        else if (tokens_.At("enum") || tokens_.At("struct"))
            ParseEnumOrStruct(declaration);
        else if (tokens_.Accept("typedef"))
            ParseTypedef(declaration);
        else if (tokens_.Accept("const"))
            ParseConstant(declaration);
        else if (tokens_.Accept("cpp_quote"))
            ParseQuote(declaration);
        else
            tokens_.FailExpecting("a declaration");
    }

    void ParseImports()
    {
        do
            file_.imports.push_back(ParseExpression(tokens_));
        while (tokens_.Accept(","));
        tokens_.Expect(";");
    }

    /// The doc comment and the attributes with which anything may start.
    Entity ParseHeading()
    {
        Entity entity{{}, tokens_.Peek().where, tokens_.Peek().doc};
        ParseAttributes(entity.attributes);
        // A comment before the attributes wins. One between the attributes and the declaration is
        // used if there was none before them.
        if (entity.doc.empty())
            entity.doc = tokens_.Peek().doc;
        return entity;
    }

    void ParseAttributes(Attributes& attributes)
    {
        // Several bracketed groups in a row add up to one list: `[propget] [id(1)]` equals
        // `[propget, id(1)]`.
        while (tokens_.Accept("[")) {
            ParseList("]", [&] {
                const Token& name = tokens_.ExpectName();
                std::vector<Expression> arguments;
                if (tokens_.Accept("("))
                    ParseList(")", [&] { arguments.push_back(ParseExpression(tokens_)); });
                attributes.Add(name.text, name.where, std::move(arguments));
            });
        }
    }

    /// Items between commas, up to and including `closer`.
    void ParseList(std::string_view closer, const std::function<void()>& parseItem)
    {
        // The closer is looked for before each item, so an empty list and a comma after the last
        // item are both accepted: `{ A, B, }` gives two items.
        while (!tokens_.At(closer)) {
            parseItem();
            if (!tokens_.Accept(","))
                break;
        }
        tokens_.Expect(closer);
    }

    void ParseName(Entity& entity)
    {
        const Token& name = tokens_.ExpectName();
        entity.name = name.text;
        entity.where = name.where;
    }

    Type ParseType()
    {
        // Braced initializers run from left to right, so the location is noted before `const` is
        // consumed.
        Type type{{}, tokens_.Peek().where, tokens_.Accept("const")};
        // The keyword adds nothing, because all types are looked up in one table: `struct Point*`
        // and `Point*` mean the same.
        if (tokens_.At("enum") || tokens_.At("struct"))
            tokens_.Next();
        // The two words form one name with a single space, such as `unsigned long`, under which
        // the type is looked up.
        if (tokens_.Accept("unsigned"))
            type.name = "unsigned ";
        type.name += tokens_.ExpectName().text;
        if (type.name == "SAFEARRAY") {
            tokens_.Expect("(");
            type.element.push_back(ParseType());
            tokens_.Expect(")");
        }
        while (tokens_.Accept("*"))
            ++type.pointers;
        return type;
    }

    void ParseLibrary(Declaration& library)
    {
        library.kind = DeclarationKind::Library;
        ParseName(library);
        if (tokens_.Accept(";"))
            return;
        // The contents are appended to the file's own list, beside the library, whose entry is
        // complete before the first of them is parsed.
        tokens_.Expect("{");
        while (!tokens_.Accept("}"))
            ParseStatement();
    }

    void ParseInterface(Declaration& interface, DeclarationKind kind)
    {
        interface.kind = kind;
        ParseName(interface);
        const bool isDispinterface = kind == DeclarationKind::Dispinterface;
        // The `type` of an interface is its base. A dispinterface is fixed to IDispatch, whereas
        // an interface starts from IUnknown and may name another base after a colon.
        interface.type = {isDispinterface ? "IDispatch" : "IUnknown", interface.where};
        if (!isDispinterface && tokens_.Accept(":"))
            interface.type.name = tokens_.ExpectName().text;
        interface.hasBody = !tokens_.Accept(";");
        if (!interface.hasBody)
            return;

        tokens_.Expect("{");
        // Members that precede any section label are read as methods.
        bool inProperties = false;
        while (!tokens_.Accept("}")) {
            if (isDispinterface && (tokens_.At("properties") || tokens_.At("methods"))) {
                inProperties = tokens_.Next().text == "properties";
                tokens_.Expect(":");
            } else {
                ParseMember(interface, inProperties);
            }
        }
    }

    void ParseMember(Declaration& interface, bool inProperties)
    {
        Method method{ParseHeading()};
        // The keyword is tested first so that it is consumed even inside a `properties:` section,
        // where it is redundant.
        const bool isProperty = tokens_.Accept("property") || inProperties;
        const bool isShortMethod = tokens_.Accept("method");
        method.result = ParseType();
        ParseName(method);
        // A property may go without parentheses. If it has them, they hold its indices.
        if (!isProperty || tokens_.At("("))
            ParseParameters(method);
        tokens_.Expect(";");

        // A property is stored as its accessors, so no method stands for the property itself.
        if (isProperty)
            return AppendAccessors(std::move(method), interface.methods);
        const bool returnsValue =
            interface.kind == DeclarationKind::Dispinterface && !method.result.IsPlain("HRESULT");
        if (isShortMethod || returnsValue)
            MoveResultToParameter(method, "retval");
        interface.methods.push_back(std::move(method));
    }

    void ParseParameters(Method& method)
    {
        tokens_.Expect("(");
        // `(void)` means no parameters, but `(void* p)` starts with the same word, so the token
        // after it decides.
        if (tokens_.At("void") && tokens_.At(")", 1))
            tokens_.Next();
        ParseList(")", [&] {
            Parameter parameter{ParseHeading(), ParseType()};
            ParseName(parameter);
            // The short form is stored as an attribute: `long n = 5` is read like
            // `[defaultvalue(5)] long n`.
            if (tokens_.Accept("="))
                parameter.attributes.Add("defaultvalue", parameter.where,
                                         {ParseExpression(tokens_)});
            method.parameters.push_back(std::move(parameter));
        });
    }

    void ParseCoclass(Declaration& coclass)
    {
        coclass.kind = DeclarationKind::Coclass;
        ParseName(coclass);
        tokens_.Expect("{");
        while (!tokens_.Accept("}")) {
            Field member{ParseHeading()};
            if (!tokens_.Accept("dispinterface"))
                tokens_.Expect("interface");
            ParseName(member);
            // The member's type is one pointer to the interface of that name, so the resolver
            // checks that the interface exists.
            member.type = {member.name, member.where, false, 1};
            tokens_.Expect(";");
            coclass.fields.push_back(std::move(member));
        }
    }

    void ParseEnumOrStruct(Declaration& declaration)
    {
        const bool isEnum = tokens_.Next().text == "enum";
        declaration.kind = isEnum ? DeclarationKind::Enum : DeclarationKind::Struct;
        if (!tokens_.At("{"))
            ParseName(declaration);
        // `struct S;` is a forward declaration. An enum has no such form and must go on with its
        // list.
        declaration.hasBody = isEnum || !tokens_.Accept(";");
        if (!declaration.hasBody)
            return;

        tokens_.Expect("{");
        if (isEnum)
            return ParseList("}", [&] { ParseEnumerator(declaration.fields); });
        while (!tokens_.Accept("}"))
            ParseFields(declaration.fields);
    }

    void ParseEnumerator(std::vector<Field>& enumerators)
    {
        Field enumerator{ParseHeading()};
        ParseName(enumerator);
        enumerator.value = tokens_.Accept("=") ? ParseExpression(tokens_)
                                               : NextEnumeratorValue(enumerators, enumerator.where);
        enumerators.push_back(std::move(enumerator));
    }

    void ParseFields(std::vector<Field>& fields)
    {
        // Pointers are part of the shared type, so unlike in C `long* a, b[4];` makes both fields
        // use `long*`. Attributes and doc comment are shared too.
        const Field common{ParseHeading(), ParseType()};
        ParseList(";", [&] {
            Field& field = fields.emplace_back(common);
            ParseName(field);
            while (tokens_.Accept("[")) {
                field.extents.push_back(ParseExpression(tokens_));
                tokens_.Expect("]");
            }
        });
    }

    void ParseTypedef(Declaration& declaration)
    {
        ParseAttributes(declaration.attributes);
        // The brace comes second in `enum {` and third in `enum Tag {`. Without one, `typedef
        // struct Tag Name;` is an alias of a type defined elsewhere.
        const bool hasBody = tokens_.At("{", 1) || tokens_.At("{", 2);
        if (hasBody && (tokens_.At("enum") || tokens_.At("struct"))) {
            ParseEnumOrStruct(declaration);
        } else {
            declaration.kind = DeclarationKind::Typedef;
            declaration.type = ParseType();
        }
        // This overwrites a tag read with the body, so `typedef struct Tag { ... } Name;` declares
        // Name and leaves Tag unknown.
        ParseName(declaration);
        tokens_.Expect(";");
    }

    void ParseConstant(Declaration& constant)
    {
        constant.kind = DeclarationKind::Constant;
        constant.type = ParseType();
        ParseName(constant);
        tokens_.Expect("=");
        constant.value = ParseExpression(tokens_);
        tokens_.Expect(";");
    }

    void ParseQuote(Declaration& quote)
    {
        quote.kind = DeclarationKind::CppQuote;
        tokens_.Expect("(");
        quote.value = ParseExpression(tokens_);
        tokens_.Expect(")");
    }

    SourceFile& file_;
    TokenStream tokens_;
};

} // namespace

void Parse(SourceFile& file, std::string_view source)
{
    Parser(file, source).Run();
}

} // namespace hx::idl

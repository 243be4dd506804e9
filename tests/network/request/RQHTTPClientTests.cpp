#include "library/network/request/RQHTTPClient.h"
#include "library/network/request/RQMultipartBodyStream.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSException.h"
#include "platform/foundation/NSKeyedArchiver.h"
#include "platform/foundation/NSKeyedUnarchiver.h"
#include "platform/foundation/NSNull.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSPropertyListSerialization.h"
#include "platform/foundation/NSThread.h"
#include "platform/uikit/UIDevice.h"
#include "tests/net/LoopbackServer.h"
#include "tests/network/request/MultipartSupport.h"
#include "tests/support/Waiting.h"

#include <gtest/gtest.h>

namespace {

std::shared_ptr<NSDictionary> parameters(std::initializer_list<std::pair<id, id>> objectsAndKeys)
{
    return NSDictionary::dictionaryWithObjectsAndKeys(objectsAndKeys);
}

// Taken by a client only for requests whose path ends in ".special".
class SpecialRequestOperation final : public RQHTTPRequestOperation {
    NS_OBJECT(SpecialRequestOperation, RQHTTPRequestOperation)
public:
    static bool canProcessRequest(const std::shared_ptr<NSURLRequest>& request)
    {
        return request && request->URL() && request->URL()->path().hasSuffix(".special");
    }
};

// What the server saw of one request, query included.
struct Seen {
    std::string method;
    std::string target;
    std::string contentType;
    std::string body;
};

class RQHTTPClientTest : public testing::Test {
protected:
    void SetUp() override
    {
        auto record = [this](const httplib::Request& request, httplib::Response& response) {
            {
                std::lock_guard lock(mutex);
                seen.push_back({ request.method, request.target, request.get_header_value("Content-Type"), request.body });
            }
            response.set_content("{}", "application/json");
        };
        server.routes().Get(".*", record);
        server.routes().Post(".*", record);
        server.routes().Put(".*", record);
        server.routes().Patch(".*", record);
        server.routes().Delete(".*", record);
        server.start();
        client = RQHTTPClient::clientWithBaseURL(NSURL::URLWithString(server.URL("/api")));
    }

    // Runs one request of the client's and answers what the server saw of it.
    Seen send(const std::function<void(RQHTTPClient::SuccessBlock, RQHTTPClient::FailureBlock)>& start)
    {
        bool done = false;
        bool failed = false;
        start([&](const auto&, const id&) { done = true; }, [&](const auto&, const auto&) { done = failed = true; });
        EXPECT_TRUE(testing_support::runLoopUntil([&] { return done; }));
        EXPECT_FALSE(failed);
        std::lock_guard lock(mutex);
        return seen.empty() ? Seen {} : seen.back();
    }

    loopback::Server server;
    std::mutex mutex;
    std::vector<Seen> seen;
    std::shared_ptr<RQHTTPClient> client;
};

} // namespace

TEST_F(RQHTTPClientTest, everyMethodGoesOutByteForByte)
{
    auto fields = parameters({ { NSString("1"), NSString("b") }, { NSString("科 目"), NSString("a") } });
    const std::string query = "a=%E7%A7%91%20%E7%9B%AE&b=1";

    for (const char* method : { "GET", "HEAD", "DELETE" }) {
        auto request = client->requestWithMethod(method, "items", fields);
        EXPECT_FALSE(request->HTTPBody()) << method;
        auto sent = send([&](auto success, auto failure) {
            client->enqueueHTTPRequestOperation(client->HTTPRequestOperationWithRequest(request, success, failure));
        });
        EXPECT_EQ(sent.method, method);
        EXPECT_EQ(sent.target, "/api/items?" + query) << method;
        EXPECT_EQ(sent.body, "");
    }
    auto sentGet = send([&](auto success, auto failure) { client->getPath("items?x=0", fields, success, failure); });
    EXPECT_EQ(sentGet.target, "/api/items?x=0&" + query);
    auto sentDelete = send([&](auto success, auto failure) { client->deletePath("items", fields, success, failure); });
    EXPECT_EQ(sentDelete.method, "DELETE");
    EXPECT_EQ(sentDelete.target, "/api/items?" + query);

    auto sentForm = send([&](auto success, auto failure) { client->postPath("items", fields, success, failure); });
    EXPECT_EQ(sentForm.method, "POST");
    EXPECT_EQ(sentForm.target, "/api/items");
    EXPECT_EQ(sentForm.contentType, "application/x-www-form-urlencoded; charset=utf-8");
    EXPECT_EQ(sentForm.body, query);

    client->setParameterEncoding(RQJSONParameterEncoding);
    auto sentJSON = send([&](auto success, auto failure) { client->putPath("items/7", fields, success, failure); });
    EXPECT_EQ(sentJSON.method, "PUT");
    EXPECT_EQ(sentJSON.contentType, "application/json; charset=utf-8");
    EXPECT_EQ(sentJSON.body, "{\"b\":\"1\",\"a\":\"科 目\"}");

    client->setParameterEncoding(RQPropertyListParameterEncoding);
    auto sentList = send([&](auto success, auto failure) { client->patchPath("items/7", fields, success, failure); });
    EXPECT_EQ(sentList.method, "PATCH");
    EXPECT_EQ(sentList.contentType, "application/x-plist; charset=utf-8");
    EXPECT_NE(sentList.body.find("<plist version=\"1.0\">"), std::string::npos);
    auto decoded = ns::cast<NSDictionary>(NSPropertyListSerialization::propertyListWithData(
        NSData::dataWithBytes(sentList.body.data(), sentList.body.size()), 0, nullptr));
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(decoded->isEqual(fields));

    // Without parameters nothing is added.
    auto bare = client->requestWithMethod("POST", "items", nullptr);
    EXPECT_FALSE(bare->HTTPBody());
    EXPECT_TRUE(bare->valueForHTTPHeaderField("Content-Type").isNil());
}

TEST_F(RQHTTPClientTest, aPathThatMakesNoURLEndsInTheFailureCallback)
{
    std::shared_ptr<NSError> error;
    bool succeeded = false;
    client->getPath("a path with blanks", nullptr, [&](const auto&, const id&) { succeeded = true; },
        [&](const auto&, const std::shared_ptr<NSError>& failure) { error = failure; });
    ASSERT_TRUE(testing_support::runLoopUntil([&] { return succeeded || error; }));
    EXPECT_FALSE(succeeded);
    EXPECT_TRUE(seen.empty());
}

TEST_F(RQHTTPClientTest, defaultHeadersGoWithEveryRequest)
{
    client->setAuthorizationHeaderWithUsername("Aladdin", "open sesame");
    client->setDefaultHeader("X-Trace", "7");
    auto request = client->requestWithMethod("GET", nullptr, nullptr);
    EXPECT_EQ(request->URL()->absoluteString().UTF8String(), server.URL("/api/"));
    EXPECT_EQ(request->valueForHTTPHeaderField("Authorization"), "Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==");
    EXPECT_EQ(request->valueForHTTPHeaderField("X-Trace"), "7");
    EXPECT_EQ(request->valueForHTTPHeaderField("Accept-Language"), "zh-Hans;q=1");
    const std::string agent = request->valueForHTTPHeaderField("User-Agent").UTF8String();
    EXPECT_NE(agent.find(" (iPhone; iOS " + UIDevice::currentDevice()->systemVersion().UTF8String() + "; Scale/2.00)"), std::string::npos) << agent;

    client->setAuthorizationHeaderWithToken("abc");
    EXPECT_EQ(client->defaultValueForHeader("Authorization"), "Token token=\"abc\"");
    client->clearAuthorizationHeader();
    client->setDefaultHeader("X-Trace", nullptr);
    EXPECT_TRUE(client->defaultValueForHeader("Authorization").isNil());
    EXPECT_TRUE(client->requestWithMethod("GET", "a", nullptr)->valueForHTTPHeaderField("X-Trace").isNil());
}

TEST(RQHTTPClient, baseURLsAndLanguages)
{
    EXPECT_EQ(RQHTTPClient::clientWithBaseURL(NSURL::URLWithString("http://h/v1"))->baseURL()->absoluteString(), "http://h/v1/");
    EXPECT_EQ(RQHTTPClient::clientWithBaseURL(NSURL::URLWithString("http://h"))->baseURL()->absoluteString(), "http://h");
    EXPECT_FALSE(RQHTTPClient::clientWithBaseURL(nullptr));
    EXPECT_THROW(RQHTTPClient::create(), NSException);

    auto languages = NSMutableArray::array();
    for (const char* language : { "fr", "de", "en", "ja", "ko" })
        languages->addObject(NSString(language));
    EXPECT_EQ(RQAcceptLanguageHeaderValue(languages), "fr;q=1, de;q=0.9, en;q=0.8, ja;q=0.7, ko;q=0.6");
    for (const char* language : { "it", "es", "pt" })
        languages->addObject(NSString(language));
    EXPECT_EQ(RQAcceptLanguageHeaderValue(languages), "fr;q=1, de;q=0.9, en;q=0.8, ja;q=0.7, ko;q=0.6, it;q=0.5");
}

TEST(RQHTTPClient, bodiesThatCannotBeSerialisedAreLeftOut)
{
    auto client = RQHTTPClient::clientWithBaseURL(NSURL::URLWithString("http://h/"));
    auto fields = parameters({ { NSDate::date(), NSString("when") }, { NSNull::null(), NSString("nothing") } });
    client->setParameterEncoding(RQJSONParameterEncoding);
    auto JSON = client->requestWithMethod("POST", "a", parameters({ { NSDate::date(), NSString("when") } }));
    EXPECT_FALSE(JSON->HTTPBody());
    EXPECT_EQ(JSON->valueForHTTPHeaderField("Content-Type"), "application/json; charset=utf-8");
    client->setParameterEncoding(RQPropertyListParameterEncoding);
    EXPECT_FALSE(client->requestWithMethod("POST", "a", fields)->HTTPBody());
}

TEST(RQHTTPClient, operationClassesArePickedMostRecentFirst)
{
    auto client = RQHTTPClient::clientWithBaseURL(NSURL::URLWithString("http://h/"));
    EXPECT_FALSE(client->registerHTTPOperationClass<NSObject>());
    EXPECT_FALSE(client->registerHTTPOperationClassNamed("NoSuchOperation"));
    EXPECT_TRUE(client->registerHTTPOperationClass<SpecialRequestOperation>());
    EXPECT_TRUE(client->registerHTTPOperationClass<RQHTTPRequestOperation>());
    EXPECT_TRUE(client->registerHTTPOperationClass<SpecialRequestOperation>());
    EXPECT_EQ(client->registeredHTTPOperationClassNames(), (std::vector<NSString> { "SpecialRequestOperation", "RQHTTPRequestOperation" }));

    auto credential = NSURLCredential::credentialWithUser("u", "p", NSURLCredentialPersistenceNone);
    client->setDefaultCredential(credential);
    client->setDefaultSSLPinningMode(RQSSLPinningModeCertificate);
    client->setAllowsInvalidSSLCertificate(true);
    auto special = client->HTTPRequestOperationWithRequest(client->requestWithMethod("GET", "a.special", nullptr), nullptr, nullptr);
    EXPECT_TRUE(std::dynamic_pointer_cast<SpecialRequestOperation>(special));
    EXPECT_EQ(special->credential(), credential);
    EXPECT_EQ(special->SSLPinningMode(), RQSSLPinningModeCertificate);
    EXPECT_TRUE(special->allowsInvalidSSLCertificate());
    auto plain = client->HTTPRequestOperationWithRequest(client->requestWithMethod("GET", "a.json", nullptr), nullptr, nullptr);
    EXPECT_STREQ(plain->className(), "RQHTTPRequestOperation");

    // The library's typed classes are known by name, as a restored client finds them.
    EXPECT_TRUE(client->registerHTTPOperationClassNamed("RQPropertyListRequestOperation"));
    auto list = client->HTTPRequestOperationWithRequest(client->requestWithMethod("GET", "a.plist", nullptr), nullptr, nullptr);
    EXPECT_STREQ(list->className(), "RQPropertyListRequestOperation");

    EXPECT_TRUE(client->registerHTTPOperationClassNamed("RQJSONRequestOperation"));
    EXPECT_STREQ(client->HTTPRequestOperationWithRequest(client->requestWithMethod("GET", "a.json", nullptr), nullptr, nullptr)->className(),
        "RQJSONRequestOperation");

    client->unregisterHTTPOperationClassNamed("RQJSONRequestOperation");
    client->unregisterHTTPOperationClassNamed("RQPropertyListRequestOperation");
    client->unregisterHTTPOperationClass<SpecialRequestOperation>();
    client->unregisterHTTPOperationClass<RQHTTPRequestOperation>();
    EXPECT_TRUE(client->registeredHTTPOperationClassNames().empty());
    EXPECT_STREQ(client->HTTPRequestOperationWithRequest(client->requestWithMethod("GET", "a.special", nullptr), nullptr, nullptr)->className(),
        "RQHTTPRequestOperation");
}

TEST(RQHTTPClient, cancellingByPathMatchesEveryMethodUnlessOneIsNamed)
{
    auto client = RQHTTPClient::clientWithBaseURL(NSURL::URLWithString("http://127.0.0.1:9/api"));
    client->operationQueue()->setSuspended(true);
    auto make = [&](const char* method, const char* path) {
        auto operation = client->HTTPRequestOperationWithRequest(client->requestWithMethod(method, path, nullptr), nullptr, nullptr);
        client->enqueueHTTPRequestOperation(operation);
        return operation;
    };
    auto getItems = make("GET", "items");
    auto postItems = make("POST", "items");
    auto getOther = make("GET", "other");
    client->cancelAllHTTPOperationsWithMethod("POST", "items");
    EXPECT_FALSE(getItems->isCancelled());
    EXPECT_TRUE(postItems->isCancelled());
    client->cancelAllHTTPOperationsWithMethod(nullptr, "items");
    EXPECT_TRUE(getItems->isCancelled());
    EXPECT_FALSE(getOther->isCancelled());
    client->operationQueue()->cancelAllOperations();
    client->operationQueue()->setSuspended(false);
}

TEST_F(RQHTTPClientTest, aBatchReportsEachOperationAndCompletesOnceAfterAll)
{
    std::vector<std::shared_ptr<NSURLRequest>> requests;
    for (int index = 0; index < 5; ++index)
        requests.push_back(client->requestWithMethod("GET", "batch", parameters({ { NSNumber::numberWithInt(index), NSString("n") } })));
    std::vector<std::pair<NSUInteger, NSUInteger>> progress;
    int completions = 0;
    std::size_t progressBeforeCompletion = 0;
    bool onMainThread = true;
    client->enqueueBatchOfHTTPRequestOperationsWithRequests(
        requests,
        [&](NSUInteger finished, NSUInteger total) {
            onMainThread = onMainThread && NSThread::isMainThread();
            progress.emplace_back(finished, total);
        },
        [&](const std::vector<std::shared_ptr<RQHTTPRequestOperation>>& operations) {
            onMainThread = onMainThread && NSThread::isMainThread();
            ++completions;
            progressBeforeCompletion = progress.size();
            for (const auto& operation : operations)
                EXPECT_TRUE(operation->isFinished());
            EXPECT_EQ(operations.size(), 5u);
        });
    ASSERT_TRUE(testing_support::runLoopUntil([&] { return completions > 0; }));
    testing_support::runLoopUntil([] { return false; }, 0.1); // a second completion would come now
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(progressBeforeCompletion, 5u);
    ASSERT_EQ(progress.size(), 5u);
    for (std::size_t index = 0; index < progress.size(); ++index) {
        EXPECT_EQ(progress[index].second, 5u);
        EXPECT_GE(progress[index].first, index + 1);
    }
    EXPECT_EQ(progress.back().first, 5u);
    EXPECT_TRUE(onMainThread);
    EXPECT_EQ(seen.size(), 5u);
}

TEST_F(RQHTTPClientTest, aBatchKeepsEachOperationsOwnCallbacks)
{
    int successes = 0;
    int progressCalls = 0;
    std::vector<std::shared_ptr<RQHTTPRequestOperation>> operations;
    for (int index = 0; index < 3; ++index)
        operations.push_back(client->HTTPRequestOperationWithRequest(client->requestWithMethod("GET", "one", nullptr),
            [&](const auto&, const id&) { ++successes; }, nullptr));
    bool completed = false;
    client->enqueueBatchOfHTTPRequestOperations(operations, [&](NSUInteger, NSUInteger) { ++progressCalls; }, [&](const auto&) { completed = true; });
    ASSERT_TRUE(testing_support::runLoopUntil([&] { return completed && successes == 3; }));
    EXPECT_EQ(progressCalls, 3);

    // An empty batch completes at once.
    bool emptyCompleted = false;
    client->enqueueBatchOfHTTPRequestOperations({}, nullptr, [&](const auto& none) { emptyCompleted = none.empty(); });
    EXPECT_TRUE(testing_support::runLoopUntil([&] { return emptyCompleted; }));
}

TEST(RQHTTPClient, archivingAndCopyingKeepTheSettings)
{
    auto client = RQHTTPClient::clientWithBaseURL(NSURL::URLWithString("http://h/api/v2"));
    client->setStringEncoding(NSISOLatin1StringEncoding);
    client->setParameterEncoding(RQJSONParameterEncoding);
    client->setDefaultHeader("X-Key", "k1");
    client->registerHTTPOperationClass<SpecialRequestOperation>();
    client->setDefaultCredential(NSURLCredential::credentialWithUser("u", "p", NSURLCredentialPersistenceNone));

    auto check = [&](const std::shared_ptr<RQHTTPClient>& other) {
        ASSERT_TRUE(other);
        EXPECT_NE(other, client);
        EXPECT_EQ(other->baseURL()->absoluteString(), "http://h/api/v2/");
        EXPECT_EQ(other->stringEncoding(), NSISOLatin1StringEncoding);
        EXPECT_EQ(other->parameterEncoding(), RQJSONParameterEncoding);
        EXPECT_TRUE(other->defaultHeaders()->isEqual(client->defaultHeaders()));
        EXPECT_EQ(other->registeredHTTPOperationClassNames(), client->registeredHTTPOperationClassNames());
        EXPECT_FALSE(other->defaultCredential());
        EXPECT_NE(other->operationQueue(), client->operationQueue());
        // The copies' headers are their own.
        other->setDefaultHeader("X-Key", "changed");
        EXPECT_EQ(client->defaultValueForHeader("X-Key"), "k1");
    };
    check(ns::cast<RQHTTPClient>(client->copy()));
    check(ns::cast<RQHTTPClient>(NSKeyedUnarchiver::unarchiveObjectWithData(NSKeyedArchiver::archivedDataWithRootObject(client))));
    EXPECT_NE(client->description().UTF8String().find("baseURL: http://h/api/v2/"), std::string::npos);
}

TEST(RQHTTPClient, multipartRequestsCarryTheParametersAsFields)
{
    auto client = RQHTTPClient::clientWithBaseURL(NSURL::URLWithString("http://h/"));
    auto fields = parameters({ { NSString("小明"), NSString("name") }, { NSNumber::numberWithInt(3), NSString("count") },
        { NSData::dataWithBytes("\x01\x02", 2), NSString("raw") }, { NSNull::null(), NSString("empty") },
        { NSArray::arrayWithObjects({ NSString("x") }), NSString("list") } });
    bool built = false;
    auto request = client->multipartFormRequestWithMethod("POST", "upload", fields, [&](RQMultipartFormData& form) {
        form.appendPartWithFileData(NSData::dataWithBytes("PNG", 3), "photo", "p.png", "image/png");
        built = true;
    });
    EXPECT_TRUE(built);
    EXPECT_EQ(request->HTTPMethod(), "POST");
    auto stream = std::dynamic_pointer_cast<RQMultipartBodyStream>(request->HTTPBodyStream());
    ASSERT_TRUE(stream);
    const std::string type = request->valueForHTTPHeaderField("Content-Type").UTF8String();
    const std::string boundary = type.substr(type.find("boundary=") + 9);
    stream->open();
    std::string body(stream->contentLength(), '\0');
    ASSERT_EQ(stream->read(reinterpret_cast<std::uint8_t*>(body.data()), body.size()), static_cast<NSInteger>(body.size()));
    auto parts = multipart::parse(body, boundary);
    ASSERT_TRUE(parts);
    std::vector<std::pair<std::string, std::string>> seen;
    for (auto& part : *parts)
        seen.emplace_back(multipart::parameter(part.headers["content-disposition"], "name"), part.body);
    const std::vector<std::pair<std::string, std::string>> expected { { "count", "3" }, { "empty", "" }, { "list[]", "x" },
        { "name", "小明" }, { "raw", "\x01\x02" }, { "photo", "PNG" } };
    EXPECT_EQ(seen, expected);
}

// Everyday AngularJS 1.2 as a page author writes it: a module with a
// controller bound to the page's markup (angular.html): interpolation,
// two-way models, repeats with filters, show/hide, if, switch, click,
// options, form validation, styles, a directive of the page's own, $http
// of a file beside the page, promises, timeouts and jqLite.

var probesModule;
try {
  probesModule = angular.module('probes', []);
  probesModule.controller('Main', ['$scope', function ($scope) {
    $scope.name = 'ann';
    $scope.query = '';
    $scope.people = [{ first: 'Cy', age: 41 }, { first: 'Al', age: 30 }, { first: 'Bo', age: 25 }];
    $scope.shown = true;
    $scope.ticked = false;
    $scope.size = 's';
    $scope.presses = 0;
    $scope.press = function (event) { $scope.presses++; $scope.lastEvent = event && event.type; };
    $scope.choices = [{ id: 1, label: 'One' }, { id: 2, label: 'Two' }];
    $scope.chosen = 2;
    $scope.email = '';
    $scope.colour = 'rgb(0, 0, 255)';
  }]);
  probesModule.directive('probeCard', function () {
    return {
      restrict: 'E',
      scope: { title: '@', count: '=' },
      template: '<div class="card"><h4>{{title}}</h4><em>{{count}} presses</em></div>',
      replace: true,
      link: function (scope, element) { element.attr('data-linked', 'yes'); }
    };
  });
  probesModule.filter('shout', function () {
    return function (text) { return String(text).toUpperCase() + '!'; };
  });
} catch (e) {
  probesModule = undefined;
}

function byId(id) { return document.getElementById(id); }
function textOf(element) { return element.textContent !== undefined ? element.textContent : element.innerText; }
function scope() { return angular.element(byId('fixture')).scope(); }
function apply(change) {
  var s = scope();
  s.$apply(function () { change(s); });
  return s;
}
function listTexts(selector) {
  var out = [], all = document.querySelectorAll(selector);
  for (var i = 0; i < all.length; i++) out.push(textOf(all[i]));
  return out;
}

probe('bootstrap and interpolation', function () {
  var r = [textOf(byId('greeting')), byId('fixture').className, typeof scope().press];
  apply(function (s) { s.name = 'bea'; });
  r.push(textOf(byId('greeting')), textOf(byId('echo')));
  apply(function (s) { s.name = 'ann'; });
  return r;
});
probe('model from scope to field', function () {
  var r = [byId('name').value];
  apply(function (s) { s.name = 'cal'; });
  r.push(byId('name').value, byId('name').className);
  apply(function (s) { s.name = 'ann'; });
  return r;
});
probe('model from field to scope', function () {
  var field = byId('name');
  field.value = 'dee';
  angular.element(field).triggerHandler('change');
  var r = [scope().name, textOf(byId('greeting')), field.className];
  field.value = 'ann';
  angular.element(field).triggerHandler('change');
  r.push(scope().name);
  return r;
});
probe('repeat with filter and order', function () {
  var r = [listTexts('#people li')];
  apply(function (s) { s.query = 'y'; });
  r.push(listTexts('#people li'));
  apply(function (s) { s.query = ''; s.people.push({ first: 'Di', age: 50 }); });
  r.push(listTexts('#people li'), byId('people').getElementsByTagName('li')[3].className);
  apply(function (s) { s.people.pop(); });
  r.push(byId('people').children.length);
  return r;
});
probe('show hide if switch', function () {
  var r = [byId('shown').className, byId('hidden').className, !!byId('branch'), textOf(byId('switch'))];
  apply(function (s) { s.shown = false; s.ticked = true; s.size = 'l'; });
  r.push(byId('shown').className, byId('hidden').className, byId('shown').offsetHeight, !!byId('branch'),
    textOf(byId('switch')));
  apply(function (s) { s.size = 'x'; });
  r.push(textOf(byId('switch')));
  apply(function (s) { s.shown = true; s.ticked = false; s.size = 's'; });
  r.push(byId('shown').className, !!byId('branch'));
  return r;
});
probe('click', function () {
  var button = byId('press');
  button.click();
  var r = [scope().presses, scope().lastEvent, textOf(button)];
  angular.element(button).triggerHandler('click');
  r.push(scope().presses, textOf(button));
  return r;
});
probe('options', function () {
  var select = byId('choice');
  var r = [select.options.length, select.selectedIndex, select.options[select.selectedIndex].text];
  select.selectedIndex = 1;
  angular.element(select).triggerHandler('change');
  r.push(scope().chosen);
  apply(function (s) { s.choices.push({ id: 3, label: 'Three' }); s.chosen = 3; });
  r.push(select.options.length, select.selectedIndex);
  apply(function (s) { s.choices.pop(); s.chosen = 2; });
  return r;
});
probe('form validation', function () {
  var field = byId('email'), form = scope().form;
  var r = [form.$valid, form.email.$error.required === true, field.className.split(' ').sort().join(' ')];
  field.value = 'a@b';
  angular.element(field).triggerHandler('change');
  r.push(form.$valid, form.email.$error.minlength === true, form.$dirty);
  field.value = 'ann@example.com';
  angular.element(field).triggerHandler('change');
  r.push(form.$valid, scope().email, field.className.split(' ').sort().join(' '));
  return r;
});
probe('style binding', function () {
  var styled = byId('styled');
  var r = [styled.style.color];
  apply(function (s) { s.colour = 'rgb(255, 0, 0)'; });
  r.push(styled.style.color);
  return r;
});
probe('directive of the page', function () {
  var card = byId('card');
  var r = [card.tagName, card.className.split(' ')[0], card.getAttribute('data-linked'),
    textOf(card.getElementsByTagName('h4')[0]), textOf(card.getElementsByTagName('em')[0])];
  apply(function (s) { s.name = 'eve'; s.presses = 7; });
  r.push(textOf(card.getElementsByTagName('h4')[0]), textOf(card.getElementsByTagName('em')[0]));
  apply(function (s) { s.name = 'ann'; });
  return r;
});
probe('compile markup', function () {
  var injector = angular.element(byId('fixture')).injector();
  var $compile = injector.get('$compile');
  var child = scope().$new();
  child.items = ['x', 'y'];
  child.word = 'hey';
  var element = $compile('<div><b ng-repeat="i in items">{{i}}</b><i>{{word | shout}}</i></div>')(child);
  child.$digest();
  var r = [element.children().length, element.text(), element.find('b').eq(1).text()];
  child.$destroy();
  return r;
});
probe('filters', function () {
  var $filter = angular.element(byId('fixture')).injector().get('$filter');
  return [$filter('uppercase')('abc'), $filter('number')(1234.5678, 2), $filter('currency')(3.5),
    $filter('limitTo')([1, 2, 3, 4], 2), $filter('orderBy')([{ a: 2 }, { a: 1 }], 'a'), $filter('json')({ a: 1 }),
    $filter('filter')(['apple', 'pear', 'plum'], 'p'), $filter('lowercase')('ABC')];
});
probeLater('http get of a file', function (done) {
  var $http = angular.element(byId('fixture')).injector().get('$http');
  $http.get('data.json').success(function (data, status) {
    done([data.name, data.items, status]);
  }).error(function (data, status) {
    done('error ' + status);
  });
});
probeLater('promises', function (done) {
  var injector = angular.element(byId('fixture')).injector();
  var $q = injector.get('$q'), $rootScope = injector.get('$rootScope');
  var seen = [];
  var deferred = $q.defer();
  deferred.promise.then(function (v) { seen.push('then ' + v); return v * 2; })
    .then(function (v) { seen.push('chained ' + v); throw 'oops'; })
    ['catch'](function (e) { seen.push('caught ' + e); });
  $q.all([$q.when(1), $q.when(2)]).then(function (values) { seen.push('all ' + values.join(',')); });
  deferred.resolve(21);
  seen.push('before digest');
  $rootScope.$digest();
  done(seen);
});
probeLater('timeout and watch', function (done) {
  var injector = angular.element(byId('fixture')).injector();
  var $timeout = injector.get('$timeout');
  var s = scope(), changes = [];
  var stop = s.$watch('presses', function (now, before) { changes.push([now, before]); });
  $timeout(function () { s.presses = 100; }, 10).then(function () {
    stop();
    done([changes, s.presses]);
  });
});
probe('jqLite', function () {
  var el = angular.element('<div class="a"><span>one</span><span>two</span></div>');
  el.addClass('b').removeClass('a').attr('title', 't').css('width', '20px');
  var r = [el[0].className, el.attr('title'), el[0].style.width, el.find('span').length, el.children().eq(1).text(),
    el.hasClass('b')];
  var seen = [];
  el.on('custom', function (e) { seen.push(e.type); });
  el.triggerHandler('custom');
  el.off('custom');
  el.triggerHandler('custom');
  r.push(seen);
  angular.element(byId('fixture')).append(el);
  r.push(el.parent()[0].id);
  el.remove();
  return r;
});
probe('utilities', function () {
  var copy = angular.copy({ a: [1, { b: 2 }] });
  return [angular.isArray([]), angular.isDate(new Date()), angular.equals({ a: 1 }, { a: 1 }), copy.a[1].b,
    angular.toJson({ x: 1 }), angular.fromJson('{"y":2}').y, angular.lowercase('ABC'),
    angular.extend({ a: 1 }, { b: 2 }).b, angular.version.full];
});

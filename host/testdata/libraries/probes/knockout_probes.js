// Everyday knockout as a page author writes it: a view model bound to the
// page's markup (knockout.html) with text, html, visible, css, attr, style,
// value, textInput, checked, options, click, enable, foreach, if, with,
// named templates and a binding of the page's own.

var shout = {
  init: function (element) { element.setAttribute('data-init', 'yes'); },
  update: function (element, valueAccessor) {
    element.innerHTML = '';
    element.appendChild(document.createTextNode(String(ko.unwrap(valueAccessor())).toUpperCase() + '!'));
  }
};

function ViewModel() {
  var self = this;
  self.name = ko.observable('ann');
  self.rich = ko.observable('<i>rich</i>');
  self.shown = ko.observable(true);
  self.colour = ko.observable('rgb(0, 0, 255)');
  self.ticked = ko.observable(false);
  self.size = ko.observable('s');
  self.choices = ko.observableArray([{ id: 1, label: 'One' }, { id: 2, label: 'Two' }]);
  self.chosen = ko.observable(2);
  self.presses = ko.observable(0);
  self.press = function () { self.presses(self.presses() + 1); };
  self.items = ko.observableArray(['a', 'b']);
  self.person = ko.observable({ first: 'Bo' });
  self.people = ko.observableArray([{ first: 'Al', age: 30 }, { first: 'Cy', age: 41 }]);
  self.greeting = ko.computed(function () { return 'Hello ' + self.name(); });
}
// The page's bindings; when the library did not load, each probe fails on
// its own.
var model;
try {
  ko.bindingHandlers.shout = shout;
  model = new ViewModel();
  ko.applyBindings(model);
} catch (e) {
  model = undefined;
}

function byId(id) { return document.getElementById(id); }
function textOf(element) { return element.textContent !== undefined ? element.textContent : element.innerText; }
function fire(element, type) {
  var e = document.createEvent('HTMLEvents');
  e.initEvent(type, true, true);
  element.dispatchEvent(e);
}
function listTexts(selector) {
  var out = [], all = document.querySelectorAll(selector);
  for (var i = 0; i < all.length; i++) out.push(textOf(all[i]));
  return out;
}

probe('text and html bindings', function () {
  var r = [textOf(byId('name')), byId('rich').innerHTML.toLowerCase()];
  model.name('bea');
  r.push(textOf(byId('name')));
  model.name('ann');
  return r;
});
probe('visible css attr style', function () {
  var shown = byId('shown');
  var r = [shown.style.display, shown.className, shown.getAttribute('title'), shown.style.color];
  model.shown(false);
  model.colour('rgb(255, 0, 0)');
  r.push(shown.style.display, shown.className, shown.style.color);
  model.shown(true);
  r.push(shown.style.display);
  return r;
});
probe('value from model to field', function () {
  var r = [byId('field').value];
  model.name('cal');
  r.push(byId('field').value, byId('live').value);
  model.name('ann');
  return r;
});
probe('value from field to model', function () {
  var field = byId('field');
  field.value = 'dee';
  var r = [model.name()];
  fire(field, 'change');
  r.push(model.name(), textOf(byId('name')), byId('live').value);
  model.name('ann');
  return r;
});
// Knockout updates the model of a textInput binding a moment after the
// event in IE9 (at once elsewhere): the probe reads it after a pause.
probeLater('textInput as typed', function (done) {
  var live = byId('live');
  live.value = 'eve';
  fire(live, 'input');
  setTimeout(function () {
    var r = [model.name(), byId('field').value];
    model.name('ann');
    done(r);
  }, 40);
});
probe('checked checkbox both ways', function () {
  var tick = byId('tick');
  var r = [tick.checked];
  model.ticked(true);
  r.push(tick.checked);
  tick.click();
  r.push(model.ticked(), tick.checked);
  return r;
});
probe('checked radio both ways', function () {
  var large = byId('large');
  var r = [large.checked];
  large.click();
  r.push(model.size());
  model.size('s');
  r.push(large.checked, document.querySelector('input[value=s]').checked);
  return r;
});
probe('options and selected value', function () {
  var select = byId('choice');
  var r = [select.options.length, textOf(select.options[0]), select.options[1].value, select.value];
  select.selectedIndex = 1;
  fire(select, 'change');
  r.push(model.chosen());
  model.choices.push({ id: 3, label: 'Three' });
  model.chosen(3);
  r.push(select.options.length, select.selectedIndex);
  model.chosen(2);
  return r;
});
probe('click and enable', function () {
  var press = byId('press');
  model.ticked(false);
  var r = [press.disabled];
  model.ticked(true);
  r.push(press.disabled);
  press.click();
  press.click();
  r.push(model.presses());
  return r;
});
probe('foreach follows the array', function () {
  var r = [listTexts('#items li')];
  model.items.push('c');
  model.items.unshift('z');
  r.push(listTexts('#items li'), document.querySelectorAll('#items li.last').length);
  model.items.remove('a');
  model.items.splice(0, 1);
  r.push(listTexts('#items li'));
  model.items(['a', 'b']);
  r.push(listTexts('#items li'));
  return r;
});
probe('if and ifnot', function () {
  model.ticked(false);
  var r = [byId('yes').childNodes.length, textOf(byId('no'))];
  model.ticked(true);
  r.push(textOf(byId('yes')), byId('no').childNodes.length);
  return r;
});
probe('with binding', function () {
  var r = [textOf(byId('person')).replace(/\s+/g, ' ')];
  model.person({ first: 'Di' });
  r.push(textOf(byId('person')).replace(/\s+/g, ' '));
  model.person(null);
  r.push(byId('person').childNodes.length);
  return r;
});
probe('named template with foreach', function () {
  var r = [listTexts('#templated .row')];
  model.people.push({ first: 'Ed', age: 5 });
  r.push(listTexts('#templated .row'));
  model.people.shift();
  r.push(listTexts('#templated .row'));
  return r;
});
probe('binding of our own', function () {
  var custom = byId('custom');
  var r = [custom.getAttribute('data-init'), textOf(custom)];
  model.name('fay');
  r.push(textOf(custom));
  model.name('ann');
  return r;
});
probe('computed and subscribe', function () {
  var seen = [];
  var sub = model.greeting.subscribe(function (v) { seen.push(v); });
  model.name('gus');
  model.name('gus');
  model.name('ann');
  sub.dispose();
  model.name('hal');
  model.name('ann');
  var full = ko.pureComputed({
    read: function () { return model.name() + ' ' + model.size(); },
    write: function (v) { model.size(v.split(' ')[1]); }
  });
  full('x l');
  var r = [seen, full(), model.size(), ko.isComputed(full), ko.isObservable(model.name)];
  model.size('s');
  return r;
});
probe('observable array methods', function () {
  var list = ko.observableArray([3, 1, 2]);
  var changes = [];
  list.subscribe(function (c) {
    for (var i = 0; i < c.length; i++) changes.push(c[i].status + ' ' + c[i].value);
  }, null, 'arrayChange');
  list.sort();
  list.push(4);
  list.remove(function (v) { return v === 1; });
  list.reverse();
  return [list(), list.indexOf(3), changes];
});
probe('toJSON and dataFor', function () {
  var json = ko.toJSON({ a: ko.observable(1), b: ko.observableArray([ko.observable(2)]), c: ko.computed(function () { return 3; }) });
  var li = document.querySelectorAll('#items li')[1];
  return [json, ko.dataFor(li), ko.contextFor(li).$index(), ko.dataFor(byId('name')) === model];
});
probe('bindings on new markup', function () {
  var holder = document.createElement('div');
  holder.innerHTML = '<span data-bind="text: v"></span><input data-bind="value: v, valueUpdate: \'keyup\'">';
  document.body.appendChild(holder);
  var vm = { v: ko.observable('one') };
  ko.applyBindings(vm, holder);
  var input = holder.getElementsByTagName('input')[0];
  input.value = 'two';
  fire(input, 'keyup');
  var r = [vm.v(), textOf(holder.getElementsByTagName('span')[0])];
  ko.cleanNode(holder);
  vm.v('three');
  r.push(textOf(holder.getElementsByTagName('span')[0]));
  document.body.removeChild(holder);
  return r;
});
probeLater('rate limited observable', function (done) {
  var seen = [];
  var slow = ko.observable(0).extend({ rateLimit: 30 });
  slow.subscribe(function (v) { seen.push(v); });
  slow(1);
  slow(2);
  slow(3);
  setTimeout(function () { done([seen, slow()]); }, 120);
});
probeLater('components', function (done) {
  ko.components.register('probe-counter', {
    viewModel: function (params) { this.count = params.start; },
    template: '<b class="count" data-bind="text: count"></b>'
  });
  var holder = document.createElement('div');
  holder.innerHTML = '<probe-counter params="start: 4"></probe-counter>';
  document.body.appendChild(holder);
  ko.applyBindings({}, holder);
  setTimeout(function () {
    var found = holder.querySelectorAll('.count');
    var r = [found.length, found.length ? textOf(found[0]) : ''];
    ko.cleanNode(holder);
    document.body.removeChild(holder);
    done(r);
  }, 50);
});

// Everyday Backbone (with underscore and jQuery) as a page author writes
// it: models, collections, views with their events and templates, the
// events mixin, fetching from a file beside the page, and underscore's
// own helpers.

// The page's model and collection classes, made when a probe first needs
// them (so that a library that did not load fails each probe on its own).
var Todo, Todos;
function defineClasses() {
  if (Todo) return;
  Todo = Backbone.Model.extend({
    defaults: { title: '', done: false },
    validate: function (attrs) {
      if (!attrs.title) return 'a title is needed';
    },
    toggle: function () { this.set('done', !this.get('done')); }
  });
  Todos = Backbone.Collection.extend({
    model: Todo,
    comparator: 'title',
    remaining: function () { return this.where({ done: false }).length; }
  });
}

probe('model get set defaults', function () {
  defineClasses();
  var todo = new Todo({ title: 'milk' });
  var r = [todo.get('title'), todo.get('done'), todo.has('title'), todo.has('other')];
  todo.set({ title: 'bread', extra: 1 });
  todo.unset('extra');
  r.push(todo.get('title'), todo.has('extra'), todo.escape('title'), todo.isNew(), typeof todo.cid);
  return r;
});
probe('model change events', function () {
  defineClasses();
  var seen = [];
  var todo = new Todo({ title: 'a' });
  todo.on('change:title', function (model, value) { seen.push('title ' + value + ' was ' + model.previous('title')); });
  todo.on('change', function (model) { seen.push('change ' + _.keys(model.changed).join(',')); });
  todo.set({ title: 'b', done: true });
  todo.set('title', 'b');
  todo.set('title', 'c', { silent: true });
  todo.toggle();
  return [seen, todo.get('title'), todo.previousAttributes().done];
});
probe('model validation', function () {
  defineClasses();
  var errors = [];
  var todo = new Todo({ title: 'x' });
  todo.on('invalid', function (model, error) { errors.push(error); });
  var ok = todo.set({ title: '' }, { validate: true });
  return [ok, todo.get('title'), todo.isValid(), errors, todo.validationError];
});
probe('model toJSON clone id', function () {
  var Item = Backbone.Model.extend({ idAttribute: '_key' });
  var item = new Item({ _key: 'k1', n: 2 });
  var copy = item.clone();
  copy.set('n', 3);
  return [item.id, item.isNew(), JSON.stringify(item.toJSON()), item.get('n'), copy.get('n'), _.pick(item.attributes, 'n')];
});
probe('collection add remove sort', function () {
  defineClasses();
  var seen = [];
  var todos = new Todos();
  todos.on('add', function (m) { seen.push('add ' + m.get('title')); });
  todos.on('remove', function (m) { seen.push('remove ' + m.get('title')); });
  todos.add([{ title: 'pear' }, { title: 'apple', done: true }, { title: 'fig' }]);
  todos.remove(todos.findWhere({ title: 'fig' }));
  todos.add({ title: 'banana' }, { at: 0 });
  return [seen, todos.pluck('title'), todos.length, todos.remaining(), todos.at(0).get('title')];
});
probe('collection lookups', function () {
  defineClasses();
  var todos = new Todos([{ id: 3, title: 'c' }, { id: 1, title: 'a', done: true }, { id: 2, title: 'b' }]);
  return [todos.get(2).get('title'), todos.where({ done: true }).length, todos.findWhere({ title: 'c' }).id,
    todos.map(function (m) { return m.id; }), todos.filter(function (m) { return m.id > 1; }).length,
    _.keys(todos.groupBy('done')), todos.indexOf(todos.get(3)), todos.first().id, todos.last().id,
    todos.sortBy(function (m) { return -m.id; })[0].id];
});
probe('collection reset and set', function () {
  defineClasses();
  var seen = [];
  var todos = new Todos([{ id: 1, title: 'a' }, { id: 2, title: 'b' }]);
  todos.on('reset', function (c, options) { seen.push('reset ' + c.length + ' from ' + options.previousModels.length); });
  todos.on('update', function (c, options) { seen.push('update +' + options.changes.added.length + ' -' + options.changes.removed.length); });
  todos.set([{ id: 2, title: 'b2' }, { id: 3, title: 'c' }]);
  var r = [todos.pluck('title')];
  todos.reset([{ title: 'z' }]);
  r.push(todos.pluck('title'), seen);
  return r;
});
probe('model events bubble to the collection', function () {
  defineClasses();
  var seen = [];
  var todos = new Todos([{ title: 'a' }]);
  todos.on('change:done', function (m) { seen.push(m.get('title') + ' ' + m.get('done')); });
  todos.at(0).toggle();
  todos.at(0).destroy();
  return [seen, todos.length];
});
probe('events mixin', function () {
  var seen = [];
  var hub = _.extend({}, Backbone.Events);
  var listener = _.extend({}, Backbone.Events);
  hub.on('ping', function (a) { seen.push('ping ' + a); });
  hub.on('all', function (name) { seen.push('all ' + name); });
  hub.once('pong', function () { seen.push('pong'); });
  listener.listenTo(hub, 'ping', function () { seen.push('listener'); });
  hub.trigger('ping', 1);
  hub.trigger('pong');
  hub.trigger('pong');
  listener.stopListening();
  hub.off('all');
  hub.trigger('ping', 2);
  hub.trigger('ping pong', 3);
  return seen;
});
probe('view element and render', function () {
  defineClasses();
  var ItemView = Backbone.View.extend({
    tagName: 'li',
    className: 'item',
    attributes: { 'data-kind': 'todo' },
    template: _.template('<%- title %><% if (done) { %> (done)<% } %>'),
    initialize: function () { this.listenTo(this.model, 'change', this.render); },
    render: function () { this.$el.html(this.template(this.model.toJSON())); return this; }
  });
  var model = new Todo({ title: 'tea & <cake>' });
  var view = new ItemView({ model: model, id: 'v1' });
  var r = [view.el.tagName, view.el.className, view.$el.attr('data-kind'), view.el.id, view.render().$el.html()];
  model.toggle();
  r.push(view.$el.text());
  view.remove();
  model.toggle();
  r.push(view.$el.text());
  return r;
});
probe('view events by delegation', function () {
  defineClasses();
  var seen = [];
  var AppView = Backbone.View.extend({
    el: '#app',
    events: {
      'click .add': 'add',
      'click .item': 'pick'
    },
    initialize: function () {
      this.collection = new Todos();
      this.listenTo(this.collection, 'add', this.addOne);
    },
    add: function () { this.collection.add({ title: 'item ' + (this.collection.length + 1) }); },
    addOne: function (todo) {
      var template = _.template($('#item-template').html());
      this.$('.list').append(template(todo.toJSON()));
    },
    pick: function (e) { seen.push($(e.currentTarget).text()); }
  });
  var app = new AppView();
  app.$('.add').trigger('click');
  app.$('.add')[0].click();
  app.$('.item').last().trigger('click');
  app.$('.item')[0].click();
  var r = [app.$('.item').length, seen, app.collection.pluck('title')];
  app.undelegateEvents();
  app.$('.add').trigger('click');
  r.push(app.collection.length);
  app.$('.list').empty();
  return r;
});
probe('view setElement', function () {
  var seen = [];
  var View = Backbone.View.extend({ events: { 'click b': function () { seen.push('b'); } } });
  var view = new View({ el: $('<p><b>1</b></p>')[0] });
  view.$('b').trigger('click');
  var other = $('<div><b>2</b></div>');
  view.setElement(other);
  view.$('b').trigger('click');
  return [seen, view.el.tagName, view.$('b').text()];
});
probeLater('collection fetch from a file', function (done) {
  var Items = Backbone.Collection.extend({
    url: 'data.json',
    parse: function (response) { return _.map(response.items, function (n) { return { id: n, name: response.name + n }; }); }
  });
  var items = new Items();
  items.fetch({
    success: function (collection) { done([collection.length, collection.pluck('name')]); },
    error: function (c, xhr) { done('failed ' + xhr.status); }
  });
});
probeLater('model fetch from a file', function (done) {
  var Thing = Backbone.Model.extend({ url: 'data.json' });
  var thing = new Thing();
  thing.on('sync', function (m) {
    done([m.get('name'), m.get('nested').ok, m.get('items').length]);
  });
  thing.fetch({ error: function (m, xhr) { done('failed ' + xhr.status); } });
});
probe('underscore collections', function () {
  var people = [{ name: 'al', age: 30 }, { name: 'bo', age: 25 }, { name: 'cy', age: 30 }];
  return [_.pluck(_.sortBy(people, 'age'), 'name'), _.keys(_.groupBy(people, 'age')), _.uniq([1, 2, 1, 3]),
    _.countBy(people, function (p) { return p.age > 26 ? 'old' : 'young'; }), _.max(people, 'age').name,
    _.chain(people).filter(function (p) { return p.age === 30; }).map('name').value()];
});
probe('underscore objects and strings', function () {
  return [_.omit({ a: 1, b: 2 }, 'a'), _.defaults({ a: 1 }, { a: 2, b: 3 }), _.escape('<a href="x">&</a>'),
    _.isEqual({ a: [1, 2] }, { a: [1, 2] }), _.range(0, 10, 3), _.template('<%= a %>-<%- b %>')({ a: '<i>', b: '<i>' })];
});
probeLater('underscore debounce and defer', function (done) {
  var calls = [];
  var later = _.debounce(function (v) { calls.push('debounced ' + v); }, 30);
  later(1);
  later(2);
  _.defer(function () { calls.push('deferred'); });
  setTimeout(function () { done(calls); }, 120);
});
